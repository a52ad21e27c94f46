# next-release: the next release refused for each fault planted in a copy, then made and held against the table; needs: the documents' packages

step_next-release() {
	step "the next release"
	# A copy with the version raised: without its NEWS entry every leg
	# stops at its configure, naming NEWS and the line; the release
	# command refuses an untracked file, an edit that git is told not to
	# see, a sparse checkout, the missing entry, a leg whose test fails
	# or whose ctest is killed, a leg not the first that leaves tests out,
	# legs that make other archives than the README names or that are
	# built in the checkout, and a version tagged on another commit, here
	# or on any remote however the checkout reaches it, or a shallow
	# clone, each time leaving dist/ empty. With the entry, dated the day
	# of the one before, nothing else may need to change.
	local next=$scratch/next major minor patch raised newest day unnamed leg flag
	need_packages
	git clone -q . "$next"
	IFS=. read -r major minor patch <<<"$version"
	raised=$major.$minor.$((patch + 1))
	newest=$(sed -n '1s/.*(\([0-9-]*\))$/\1/p' NEWS)
	day=$newest
	sed -i "s/^  VERSION $version\$/  VERSION $raised/" "$next/CMakeLists.txt"
	[ "$(project_version "$next")" = "$raised" ] || fail "the version was not raised"
	commit_in "$next" "$raised without its NEWS entry"

	unnamed="NEWS:1: the newest entry is $version, not the project's version $raised"
	for leg in "${all_legs[@]}"; do
		if (cd "$next" && cmake --preset "$leg" -B "$scratch/no-news-$leg") >"$log" 2>&1; then
			fail "$leg configures $raised without its NEWS entry"
		fi
		tr -s ' \n' '  ' <"$log" | grep -qF "/$unnamed" || {
			cat "$log"
			fail "$leg did not say '$unnamed'"
		}
	done

	touch "$next/stray"
	release_refused "$next" "?? stray"
	rm "$next/stray"
	# An edit hidden from git by either flag; a tree of some files only.
	for flag in assume-unchanged:h skip-worktree:S; do
		echo edited >>"$next/README.md"
		git -C "$next" update-index "--${flag%:*}" README.md
		release_refused "$next" "${flag#*:} README.md"
		git -C "$next" update-index "--no-${flag%:*}" README.md
		git -C "$next" checkout -q README.md
	done
	git -C "$next" sparse-checkout set cmake
	release_refused "$next" "release: a sparse checkout lacks files of its commit; release from a whole one (git sparse-checkout disable)"
	git -C "$next" sparse-checkout disable
	release_refused "$next" "release: source failed; its log is above"
	tr -s ' \n' '  ' <"$log" | grep -qF "/$unnamed" || fail "the release did not say '$unnamed'"
	printf 'tarvel-plinsk %s (%s)\n\n  * The next release.\n\n' "$raised" "$day" | cat - NEWS >"$next/NEWS"
	commit_in "$next" "$raised"
	# A test that fails in the first leg: its log is shown, and the
	# release stops there.
	sed -i 's/index is 13/index is 14/' "$next/tests/expected/tarvel.lf"
	commit_in "$next" "a test that fails"
	release_refused "$next" "release: ${all_legs[0]}.test failed; its log is above"
	grep -qF 'tarvel.plain (Failed)' "$log" || fail "the failed leg's log was not shown"
	git -C "$next" reset -q --hard HEAD~1
	# A ctest killed part-way, by a test that kills it; the killed-tests
	# step runs the test command so.
	sed -i '2i kill -TERM $PPID' "$next/tests/defaults.sh"
	commit_in "$next" "a test that kills its ctest"
	release_refused "$next" "release: default.test was killed by signal 15 (TERM); its log is above"
	git -C "$next" reset -q --hard HEAD~1
	# A test step that ends well without its summary, running no test,
	# and a leg that leaves a test out, its tool missing.
	set_in_preset "$next" testPresets default filter '{"include": {"name": "^no such test$"}}'
	set_in_preset "$next" testPresets default execution '{"noTestsAction": "ignore"}'
	commit_in "$next" "the first leg's test step runs no test"
	release_refused "$next" "release: default.test ended without its closing line; its log is above"
	if (cd "$next" && workflow_finished --workflow --preset default) >"$log" 2>&1; then
		fail "a workflow whose test step ran no test passed"
	fi
	git -C "$next" reset -q --hard HEAD~1
	set_in_preset "$next" configurePresets default cacheVariables '{"TMUX": "OFF"}'
	commit_in "$next" "the first leg without tmux"
	release_refused "$next" "release: default is not released, for not every test ran: tarvel.console did not run: it needs posix-shell, tmux; plinsk.console did not run: it needs posix-shell, tmux; fails.console did not run: it needs posix-shell, tmux"
	git -C "$next" reset -q --hard HEAD~1
	# Legs that make other archives than the README names: two at once;
	# the UCRT leg pointed at the msvcrt toolchain, so that it makes a
	# second -win32.zip; and one more row in the table, which no leg makes.
	set_in_preset "$next" packagePresets default generators '["TGZ", "ZIP"]'
	commit_in "$next" "the first leg makes a zip too"
	release_refused "$next" "release: default made more than one archive: tarvel-plinsk-$raised-Linux.tar.gz tarvel-plinsk-$raised-Linux.zip"
	git -C "$next" reset -q --hard HEAD~1
	sed -i 's|"WINDOWS_CRT": "ucrt"|"WINDOWS_CRT": "msvcrt"|' "$next/CMakePresets.json"
	grep -qF '"WINDOWS_CRT": "ucrt"' "$next/CMakePresets.json" && fail "the UCRT leg still links the UCRT"
	commit_in "$next" "the UCRT leg with the msvcrt runtime"
	release_refused "$next" "release: windows-ucrt made tarvel-plinsk-$raised-win32.zip, which another leg made already"
	git -C "$next" reset -q --hard HEAD~1
	sed -i 's/^| `tarvel-plinsk-VERSION-Linux.tar.gz` |.*$/&\n| `tarvel-plinsk-VERSION-of no leg at all.tar.gz` | no leg makes it |/' "$next/README.md"
	grep -qF 'of no leg at all' "$next/README.md" || fail "no row was added to the README's table"
	commit_in "$next" "a row that no leg makes"
	release_refused "$next" "release: no leg made what the README's \"Get it\" table names: tarvel-plinsk-$raised-of no leg at all.tar.gz"
	git -C "$next" reset -q --hard HEAD~1
	# The version tagged on another commit: released already.
	git -C "$next" tag "v$raised" HEAD~1
	release_refused "$next" "release: v$raised is the tag of commit $(git -C "$next" rev-parse HEAD~1), not of $(git -C "$next" rev-parse HEAD): $raised is released already; raise the version"
	git -C "$next" tag -d "v$raised" >/dev/null
	# Tagged so only on a remote, a bare clone, however the checkout
	# reaches it: as origin, with two remotes asked before it, one that
	# cannot be asked and one whose tag, annotated, names this commit; as
	# the upstream of a branch that tracks a local one; as the
	# one remote, not named origin, of a detached HEAD; as origin's push
	# URL alone, or its second fetch URL (with a push URL of its own too),
# or its second push URL; by a URL that the caller's
	# global git configuration rewrites; over ssh, with the key in the caller's agent (a stand-in
	# for ssh serves the repository here to a caller whose SSH_AUTH_SOCK
	# is set). Each is refused before anything is made, naming the remote
	# and its URL; where no remote can be asked, git's own message says
	# why. Then a shallow clone, which knows no tags.
	local origin remote=$scratch/next-remote.git head before bin=$scratch/ssh-bin
	origin=$(git -C "$next" remote get-url origin)
	head=$(git -C "$next" rev-parse HEAD) before=$(git -C "$next" rev-parse HEAD~1)
	git clone -q --bare "$next" "$remote"
	git -C "$remote" tag "v$raised" HEAD~1
	released_on() {
		echo "release: v$raised is the tag of commit $before on $1, not of $head: $raised is released already; raise the version"
	}
	git -C "$next" remote set-url origin "$remote"
	git clone -q --bare "$next" "$scratch/next-annotated.git"
	git -C "$scratch/next-annotated.git" tag -a "v$raised" -m "tarvel-plinsk $raised" HEAD
	git -C "$next" remote add a-mirror mirror://next
	git -C "$next" remote add annotated "$scratch/next-annotated.git"
	release_refused "$next" "$(released_on "origin ($remote)")"
	grep -qxF "release: cannot ask the remote a-mirror at mirror://next, as git says above" "$log" ||
		fail "the release did not name the remote it could not ask: $(cat "$log")"
	git -C "$next" remote remove a-mirror
	git -C "$next" remote remove annotated
	git -C "$next" branch -q local-base
	git -C "$next" checkout -q -b tracks-local --track local-base
	[ "$(git -C "$next" config branch.tracks-local.remote)" = . ] || fail "the branch does not track a local one"
	release_refused "$next" "$(released_on "origin ($remote)")"
	git -C "$next" checkout -q - && git -C "$next" branch -q -D tracks-local local-base
	git -C "$next" remote rename origin upstream
	git -C "$next" checkout -q --detach
	release_refused "$next" "$(released_on "upstream ($remote)")"
	git -C "$next" checkout -q - && git -C "$next" remote rename upstream origin
	git -C "$next" remote set-url origin "$origin"
	git -C "$next" remote set-url --push origin "$remote"
	release_refused "$next" "$(released_on "origin ($remote)")"
	git -C "$next" config --unset remote.origin.pushurl
	git -C "$next" remote set-url --add origin "$remote"
	release_refused "$next" "$(released_on "origin ($remote)")"
	# The same, with a push URL of its own, which git then asks in place
	# of the fetch URLs; and a second push URL.
	git -C "$next" remote set-url --push origin "$origin"
	release_refused "$next" "$(released_on "origin ($remote)")"
	git -C "$next" remote set-url --delete origin "$remote"
	git -C "$next" remote set-url --add --push origin "$remote"
	release_refused "$next" "$(released_on "origin ($remote)")"
	git -C "$next" config --unset-all remote.origin.pushurl
	git -C "$next" remote set-url origin mirror://next
	printf '[url "%s"]\n\tinsteadOf = mirror://next\n' "$remote" >"$scratch/gitconfig"
	(export GIT_CONFIG_GLOBAL=$scratch/gitconfig && release_refused "$next" "$(released_on "origin ($remote)")")
	release_refused "$next" "release: cannot ask any remote whether v$raised is released already: origin (mirror://next); release where one can be asked"
	grep -qxF "git: 'remote-mirror' is not a git command. See 'git --help'." "$log" ||
		fail "the release did not show why git could not ask the remote: $(cat "$log")"
	mkdir "$bin"
	cat >"$bin/ssh" <<'EOF'
#!/bin/sh
# A host that takes the key in the caller's agent alone.
[ -n "${SSH_AUTH_SOCK:-}" ] || { echo "ci-host: Permission denied (publickey)." >&2; exit 255; }
for command; do :; done
exec sh -c "$command"
EOF
	chmod +x "$bin/ssh"
	git -C "$next" remote set-url origin "ci-host:$remote"
	(export PATH=$bin:$PATH SSH_AUTH_SOCK=$scratch/agent && release_refused "$next" "$(released_on "origin (ci-host:$remote)")")
	(export PATH=$bin:$PATH && unset SSH_AUTH_SOCK &&
		release_refused "$next" "release: cannot ask any remote whether v$raised is released already: origin (ci-host:$remote); release where one can be asked")
	grep -qxF "ci-host: Permission denied (publickey)." "$log" || fail "the release did not show ssh's refusal: $(cat "$log")"
	git -C "$next" remote set-url origin "$origin"
	git clone -q --depth 1 "file://$next" "$scratch/shallow"
	release_refused "$scratch/shallow" "release: a shallow clone cannot tell whether v$raised is released already; fetch the whole history first (git fetch --unshallow)"
	# A leg that is not the first, its tests left out: the check reads
	# that leg's own build. Only the legs up to it are released.
	set_in_preset "$next" configurePresets linux-arm64 cacheVariables '{"STRACE": "OFF"}'
	commit_in "$next" "the 64-bit ARM leg without strace"
	local program strace=""
	for program in tarvel plinsk; do
		strace="$strace$program.stdout.close-fails did not run: it needs posix-shell, strace; "
		strace="$strace$program.stdout.terminal.write-fails did not run: it needs posix-shell, strace, terminal; "
		strace="$strace$program.stdout.file.one-write did not run: it needs posix-shell, strace; "
		strace="$strace$program.stdout.pipe.one-write did not run: it needs posix-shell, strace; "
	done
	release_refused "$next" "release: linux-arm64 is not released, for not every test ran: ${strace%; }" \
		--leg default --leg linux-arm64
	git -C "$next" reset -q --hard HEAD~1
	# A release that builds its legs in the checkout, not in the unpacked
	# source package, is caught at the first leg's configure; the
	# workflows above left the checkout a build of its own.
	rm -rf "$next/build"
	sed -i '/^cd "\$tree" || exit 2$/d' "$next/cmake/release.sh"
	git -C "$next" diff --quiet && fail "the release still changes into the unpacked source package"
	commit_in "$next" "the release builds in the checkout"
	release_refused "$next" "release: default was not configured in the unpacked source package" --leg default
	git -C "$next" reset -q --hard HEAD~1
	rm -rf "$next/build"

	# A maintainer's own presets, ignored by git, one a package preset:
	# no leg of the release, and no preset of the project to ask for.
	cat >"$next/CMakeUserPresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [{"name": "mine", "inherits": "default"}],
  "buildPresets": [{"name": "mine", "configurePreset": "mine"}],
  "testPresets": [{"name": "mine", "configurePreset": "mine"}],
  "packagePresets": [{"name": "mine", "configurePreset": "mine"}]
}
EOF
	echo /CMakeUserPresets.json >>"$next/.git/info/exclude"
	(cd "$next" && cmake --list-presets=package) | grep -qxF '  "mine"' || fail "the maintainer's package preset is not listed"
	release_refused "$next" "release: mine is no package preset of the project on this host: ${all_legs[*]}" --leg mine
	# The version tagged, annotated, on this very commit on a remote not
	# named origin: no release of it yet, and none refused.
	git -C "$remote" tag -d "v$raised" >/dev/null
	git -C "$next" tag -a "v$raised" -m "tarvel-plinsk $raised"
	git -C "$next" push -q "$remote" "v$raised"
	git -C "$next" tag -d "v$raised" >/dev/null
	git -C "$next" remote add upstream "$remote"
	# Under umask 077 too, dist/ holds exactly what the README's "Get it"
	# table names, each with its checksum file, readable by anyone, and
	# nothing that an earlier release left there.
	touch "$next/dist/tarvel-plinsk-0.9.0-win32.zip"
	(cd "$next" && umask 077 && cmake/release.sh) >"$log" 2>&1 || {
		cat "$log"
		fail "the next release was not made"
	}
	holds_release "$next/dist" "$next" "$raised"
	# Its last line tags the commit released.
	[ "$(tail -n 1 "$log")" = "git tag -a v$raised $(git -C "$next" rev-parse HEAD) -m \"tarvel-plinsk $raised\"" ] ||
		fail "the release did not end with the command that tags its commit: $(tail -n 3 "$log")"
	[ "$(stat -c %a "$next/dist")" = 755 ] || fail "dist/ has mode $(stat -c %a "$next/dist"), not 755"
	modes=$(stat -c '%a %n' "$next/dist"/* | grep -v '^644 ' || :)
	[ -z "$modes" ] || fail "files of dist/ not of mode 644: $modes"
	dpkg-deb --fsys-tarfile "$next/dist/tarvel-plinsk_${raised}_amd64.deb" |
		tar -xOf - ./usr/share/doc/tarvel-plinsk/changelog.gz | zcat |
		grep -c '^tarvel-plinsk (' | grep -qx 2 || fail "the next release's changelog has not two entries"
	# The C library's source to publish beside each static archive, as
	# dpkg says its machine's C library package was built.
	local triple archive debian libc rest glibc expected=""
	while read -r triple archive debian libc rest; do
		[ -e "$next/dist/tarvel-plinsk-$raised-$archive.tar.gz" ] || continue
		glibc=$(tests/dpkg.sh glibc "$libc")
		expected="$expected  tarvel-plinsk-$raised-$archive.tar.gz: glibc $glibc, \"apt-get source glibc=$glibc\"
"
	done < <(grep -v '^#' cmake/machines.txt | grep .)
	[ -n "$expected" ] || fail "no static archive of the machine table was released"
	offers=$(sed -n '/^release: publish beside them the source/,/^release: tag the commit released/p' "$log" |
		sed '1d;$d' | LC_ALL=C sort)
	expected=$(printf '%s' "$expected" | LC_ALL=C sort)
	[ "$offers" = "$expected" ] || fail "the release offers (<) what dpkg does not say (>):
$(diff <(echo "$offers") <(echo "$expected") || :)"
	checked
}
