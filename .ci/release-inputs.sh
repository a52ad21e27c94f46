# release-inputs: the release takes nothing of its caller on trust: not the environment, core.autocrlf, a tag of the commit already, an earlier dist/, a relative TMPDIR or one in the checkout, what a killed release left, a user without a passwd entry, a low limit of open files, French, a second release beside it, or a commit made or a tracked file edited during it; needs: the release in dist/

step_release-inputs() {
	step "the release, whatever its caller brings"
	local clone=$scratch/crlf start=$scratch/caller killed=$scratch/killed mark=$scratch/inputs
	local name value set=() empty=() pid status first said
	need_release
	# A Windows developer's clone: every file must still be LF.
	git -c core.autocrlf=true clone -q . "$clone"
	! grep -rlI $'\r$' "$clone/cmake" "$clone/README.md" "$clone/CMakeLists.txt" || fail "a CR LF in the clone"
	# Each variable that a build's tool reads, archivers and runtimes
	# too, and a value that changes what is made, or stops it, where the
	# release lets it through: the tools folder holds an assembler that
	# fails. LIBRARY_PATH, searched after the compiler's own folders, is
	# only named.
	mkdir "$scratch/tools" && printf '#!/bin/sh\nexit 1\n' >"$scratch/tools/as" && chmod +x "$scratch/tools/as"
	while read -r name value; do
		set+=("$name=$value")
		empty+=("$name=")
	done <<EOF
CFLAGS -O0
CXXFLAGS -fno-omit-frame-pointer
CPPFLAGS -DTARVEL_PLINSK_CALLER
LDFLAGS -Wl,-z,lazy
CC /bin/false
CXX /bin/false
RCFLAGS --preprocessor=/bin/false
CMAKE_BUILD_TYPE Debug
CMAKE_GENERATOR Unix Makefiles
CMAKE_TOOLCHAIN_FILE /nonexistent/toolchain.cmake
CMAKE_PREFIX_PATH /nonexistent
CMAKE_INSTALL_MODE SYMLINK
CMAKE_EXPORT_COMPILE_COMMANDS ON
CTEST_OUTPUT_ON_FAILURE 0
CTEST_NO_TESTS_ACTION ignore
DESTDIR /nonexistent
MAKEFLAGS -j1
SOURCE_DATE_EPOCH 1700000000
COMPILER_PATH $scratch/tools
LIBRARY_PATH $scratch/tools
GIT_DIR /nonexistent
GZIP -1
TAR_OPTIONS --no-such-option
ZIPOPT -0
XZ_OPT -0
TZ EST5
NODE_OPTIONS --require=/nonexistent.js
npm_config_cache /nonexistent
PYTHONPATH /nonexistent
WINEDLLOVERRIDES msvcrt=d
QEMU_LD_PREFIX /nonexistent
DPKG_ADMINDIR /nonexistent
PKG_CONFIG_PATH /nonexistent
NINJA_STATUS [caller]
LANG ja_JP.UTF-8
LC_CTYPE tr_TR.UTF-8
LC_MESSAGES fr_FR.UTF-8
LC_COLLATE de_DE.UTF-8
EOF
	# What each release must say it dropped.
	names_dropped() {
		local setting
		for setting in "${set[@]}"; do
			# The locale is kept, and must change no byte.
			case ${setting%%=*} in LANG | LC_*) continue ;; esac
			grep -qxF "release: ignores ${setting%%=*}, set by the caller" "$log" ||
				fail "the release did not say it ignores ${setting%%=*}: $(head -n 30 "$log")"
		done
	}

	# Killed by SIGKILL during a build, a release leaves its scratch
	# folder and the step's processes; the next one, started from
	# elsewhere with a relative TMPDIR and every variable set, over a
	# dist/ that holds a file of another release, removes them, saying
	# so, and makes the baseline's bytes. Its commit is tagged already,
	# annotated: it makes it again, and ends saying so, with no tag
	# command.
	git -C "$clone" tag -f -a "v$version" -m "tarvel-plinsk $version" >/dev/null
	mkdir -p "$start/tmp"
	(cd "$start" && exec env TMPDIR=tmp CI_RUN="$killed" "$clone/cmake/release.sh") >"$log" 2>&1 &
	pid=$!
	release_reaches "$log" default.build
	kill -KILL "$pid"
	wait "$pid" 2>/dev/null || :
	[ -n "$(ls -A "$start/tmp")" ] || fail "the killed release left no scratch folder to find"
	mkdir -p "$clone/dist" && touch "$clone/dist/tarvel-plinsk-0.9.0-win32.zip"
	(cd "$start" && env "${set[@]}" TMPDIR=tmp CI_RUN="$mark" "$clone/cmake/release.sh") >"$log" 2>&1 || {
		cat "$log"
		fail "the release with every variable set was not made"
	}
	names_dropped
	said="release: v$version is the tag of $(git -C "$clone" rev-parse HEAD) already, which this release made again; tag nothing"
	[ "$(tail -n 1 "$log")" = "$said" ] || fail "the release did not end saying '$said': $(tail -n 3 "$log")"
	! grep -q '^git tag' "$log" || fail "the release of a tagged commit printed a tag command"
	grep -q "^release: removes $start/tmp/tarvel-plinsk-release\..*, which a release that was stopped left$" "$log" ||
		fail "the release did not say it removed what the killed one left: $(head -n 30 "$log")"
	[ -z "$(marked "$killed")" ] || fail "the killed release's processes still run: $(marked "$killed")"
	[ -z "$(marked "$mark")" ] || fail "the release left running: $(marked "$mark")"
	[ -z "$(ls -A "$start/tmp")" ] || fail "the release left in TMPDIR: $(ls -A "$start/tmp")"
	holds_release "$clone/dist" "$clone" "$version"
	compare_packages "$clone/dist" dist

	# Every variable set empty: some legs are enough, the source package
	# and what records a time among them. Under a login's low limit of
	# open files, which the release raises for wine, and wholly in
	# French, whose objdump and readelf name their fields otherwise.
	(cd "$clone" && ulimit -Sn 256 && env "${empty[@]}" LC_ALL=fr_FR.UTF-8 cmake/release.sh --leg windows --leg deb) >"$log" 2>&1 || {
		cat "$log"
		fail "the release with every variable empty was not made"
	}
	names_dropped
	holds_release "$clone/dist" "$clone" "$version" "tarvel-plinsk-$version-Source.tar.gz" \
		"tarvel-plinsk-$version-win32.zip" "tarvel-plinsk_${version}_amd64.deb"
	compare_packages "$clone/dist" dist

	# TMPDIR in the checkout, given relative, is refused and left alone.
	(export TMPDIR=tmp && release_refused "$clone" \
		"release: TMPDIR is inside the checkout, where the release's scratch folder would change the tree; give it one outside")
	[ ! -e "$clone/tmp" ] || fail "the refused release made $clone/tmp"

	# A user with no passwd entry, as a container's -u gives, is told
	# what wine needs before any Windows leg is built.
	getent passwd 54321 >/dev/null && fail "user 54321 has a passwd entry here"
	local nobody=$scratch/no-passwd
	git clone -q . "$nobody/checkout"
	# Git would not read the remote, another user's repository.
	git -C "$nobody/checkout" remote remove origin
	mkdir "$nobody/tmp"
	chmod 755 "$scratch" && chown -R 54321:54321 "$nobody"
	said="release: windows runs its tests under wine, which needs the user to have a home in the passwd file; user 54321 has no entry there"
	if (cd "$nobody/checkout" && setpriv --reuid 54321 --regid 54321 --clear-groups \
		env HOME=/ TMPDIR="$nobody/tmp" cmake/release.sh --leg windows) >"$log" 2>&1; then
		fail "a user without a passwd entry released the Windows leg"
	fi
	[ "$(tail -n 1 "$log")" = "$said" ] || { cat "$log"; fail "the release did not say '$said'"; }

	# A tracked file edited while the release runs fails it, naming the
	# file.
	(cd "$clone" && exec cmake/release.sh --leg default) >"$scratch/edited.log" 2>&1 &
	first=$!
	release_reaches "$scratch/edited.log" default.configure
	echo edited >>"$clone/README.md"
	status=0
	wait "$first" || status=$?
	[ $status != 0 ] || fail "the release passed, though a tracked file was edited during it"
	said="release: the tree changed while the release ran; release again:
 M README.md"
	[ "$(tail -n 2 "$scratch/edited.log")" = "$said" ] || {
		cat "$scratch/edited.log"
		fail "the release did not say '$said'"
	}
	[ -z "$(ls -A "$clone/dist")" ] || fail "the failed release left $(ls -A "$clone/dist")"
	git -C "$clone" checkout -q README.md

	# One release at a time: a second one while the first runs is refused
	# and leaves the first one's dist/ alone; a commit made while the
	# first runs fails it, naming both commits.
	(cd "$clone" && exec cmake/release.sh --leg default) >"$scratch/first.log" 2>&1 &
	first=$!
	release_reaches "$scratch/first.log" default.configure
	touch "$clone/dist/the first one's"
	if (cd "$clone" && cmake/release.sh) >"$log" 2>&1; then
		fail "a second release ran beside the first"
	fi
	said="release: another release runs in this checkout; wait until it ends"
	[ "$(tail -n 1 "$log")" = "$said" ] || { cat "$log"; fail "the second release did not say '$said'"; }
	[ -e "$clone/dist/the first one's" ] || fail "the second release emptied the first one's dist/"
	git -C "$clone" commit -q --allow-empty -m "made during the release"
	status=0
	wait "$first" || status=$?
	[ $status != 0 ] || fail "the release passed, though a commit was made during it"
	said="release: HEAD is $(git -C "$clone" rev-parse HEAD), not $(git -C "$clone" rev-parse HEAD~1), which the release was made from; release again"
	[ "$(tail -n 1 "$scratch/first.log")" = "$said" ] || {
		cat "$scratch/first.log"
		fail "the release did not say '$said'"
	}
	[ -z "$(ls -A "$clone/dist")" ] || fail "the failed release left $(ls -A "$clone/dist")"
	checked
}
