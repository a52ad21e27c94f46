# runner: the documents' runner, CI's checks of a release and its guards, each on inputs made to fail it; needs: tmux, which it installs unless --no-install

step_runner() {
	# The guard of terminal servers is tried on one; this step runs
	# before the documents' lines install it.
	if ! command -v tmux >/dev/null && $install; then
		prepare apt-get update
		prepare apt-get install -y tmux
	fi
	command -v tmux >/dev/null || fail "the runner step needs tmux, which is not installed"
	step "the documents' runner, on documents made to fail"
	# Each document here must make the runner fail, saying what it says:
	# a failing block must stop the run and be named, and a block that
	# reads standard input must neither get the runner's nor cost the
	# blocks after it; the blocks run in one shell, so a block that works
	# only where the one before it did not cd fails; a block that ends
	# the shell before the blocks after it, a block not closed and no
	# block at all are failures too.
	local fence='```' document said
	mkdir "$scratch/selftest"
	cat >"$scratch/selftest/fails.md" <<EOF
${fence}sh
cat >read-input
touch ran-after-reading
${fence}

${fence}text
what a program prints
${fence}

${fence}sh
false
${fence}

${fence}sh
touch ran-after-failing
${fence}
EOF
	printf '%ssh\nmkdir sub && cd sub\n%s\n\n%ssh\ntest -f marker-at-top\n%s\n' "$fence" "$fence" "$fence" "$fence" \
		>"$scratch/selftest/cd.md"
	touch "$scratch/selftest/marker-at-top"
	printf '%ssh\nexit 0\n%s\n\n%ssh\ntrue\n%s\n' "$fence" "$fence" "$fence" "$fence" \
		>"$scratch/selftest/ends-the-shell.md"
	printf '%spython\nprint("a block of no kind the runner knows")\n%s\n' "$fence" "$fence" \
		>"$scratch/selftest/unknown-kind.md"
	printf '%ssh\ntrue\n' "$fence" >"$scratch/selftest/unclosed.md"
	printf 'Nothing to run.\n' >"$scratch/selftest/empty.md"
	while IFS='|' read -r document said; do
		if (cd "$scratch/selftest" && run_document "$document") <<<"the runner's own input" \
			>"$scratch/selftest.log" 2>&1; then
			fail "the runner passed $document"
		fi
		grep -qxF "$said" "$scratch/selftest.log" || fail "on $document, the runner did not say '$said':
$(cat "$scratch/selftest.log")"
	done <<'EOF'
fails.md|FAILED: fails.md:11: the command failed:
cd.md|FAILED: cd.md:6: the command failed:
ends-the-shell.md|FAILED: ends-the-shell.md: 1 of its 2 blocks were run
unknown-kind.md|FAILED: unknown-kind.md:2: a block of unknown kind 'python'
unclosed.md|unclosed.md: a block is not closed
empty.md|FAILED: empty.md: no block to run
EOF
	# A leg's run: only the blocks that name its preset, without the
	# lines that name another, and every block still counted as reached.
	printf '%ssh\ntouch ran-1 # --preset default\ntouch ran-2 # --preset linux-arm64\n%s\n\n%ssh\ntouch ran-3 # build/linux-arm64\n%s\n\n%ssh\ntouch ran-4\n%s\n\n%ssh\ntouch ran-5 # build/default\n%s\n' \
		"$fence" "$fence" "$fence" "$fence" "$fence" "$fence" "$fence" "$fence" >"$scratch/legs.md"
	mkdir "$scratch/legs"
	(cd "$scratch/legs" && run_document ../legs.md default) >"$scratch/legs.log" 2>&1 ||
		fail "the runner failed a leg's blocks: $(cat "$scratch/legs.log")"
	[ "$(cd "$scratch/legs" && echo ran-*)" = "ran-1 ran-5" ] ||
		fail "for --leg default the runner ran $(cd "$scratch/legs" && echo ran-*), not ran-1 ran-5"
	[ -e "$scratch/selftest/ran-after-reading" ] || fail "a block that reads standard input cost the block after it"
	[ ! -s "$scratch/selftest/read-input" ] || fail "a block read the runner's standard input"
	[ ! -e "$scratch/selftest/ran-after-failing" ] || fail "the runner went on after a failing block"

	step "the runner's own failures"
	# What every check relies on: fail() stops with status 1, and a step
	# is named whole, not by a prefix of its name.
	local status=0
	(fail "a check that failed") >"$log" 2>&1 || status=$?
	# Not by fail() itself, which is what is tried.
	[ $status = 1 ] && [ "$(cat "$log")" = "FAILED: a check that failed" ] || {
		echo "FAILED: fail() ended with status $status, saying: $(cat "$log")"
		exit 1
	}
	status=0
	# "run", the head of "runner".
	bash .ci/run --step run >"$log" 2>&1 || status=$?
	[ $status = 2 ] && grep -q '^\.ci/run: no step ' "$log" ||
		fail ".ci/run took a part of a step's name for the step: status $status, $(cat "$log")"

	step "the documents' install lines, for --no-install"
	# Whether this run installs or not, a run with --no-install names
	# each command of the lines that install, and runs none of them:
	# apt-get, dpkg and localedef here only note that they ran. Each
	# package, architecture and locale that they would install must be
	# there; the fakes of what asks say so of those that the file
	# present lists.
	local bare=$scratch/no-install tool missing
	mkdir -p "$bare/bin" "$bare/checkout"
	for tool in apt-get dpkg localedef; do
		printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n' "$tool" "$bare" >"$bare/bin/$tool"
		chmod +x "$bare/bin/$tool"
	done
	printf '#!/bin/sh\ngrep -qxF "$3" "%s/present" && printf "ii "\n' "$bare" >"$bare/bin/dpkg-query"
	printf '#!/bin/sh\nif [ "$1" = --print-foreign-architectures ]; then grep -x i386 "%s/present"; exit 0; fi\n%s' \
		"$bare" "$(cat "$bare/bin/dpkg")" >"$bare/bin/dpkg"
	printf '#!/bin/sh\ngrep "\\.utf8$" "%s/present"\n' "$bare" >"$bare/bin/locale"
	chmod +x "$bare/bin/dpkg-query" "$bare/bin/locale"
	printf '%ssh\nsudo apt-get update && sudo apt-get install -y a-package && sudo localedef -i xx_XX -f UTF-8 xx_XX.UTF-8\n%s\n' \
		"$fence" "$fence" >"$bare/checkout/README.md"
	printf '%ssh\nsudo dpkg --add-architecture i386 && sudo apt-get install -y b-package\n%s\n' \
		"$fence" "$fence" >"$bare/checkout/HACKING.md"
	no_install() (
		install=false packages_installed=false scratch=$bare log=$bare/log PATH=$bare/bin:$PATH
		prelude >"$scratch/prelude"
		cd "$bare/checkout" && need_packages
	)
	printf '%s\n' a-package b-package i386 xx_XX.utf8 >"$bare/present"
	no_install >"$bare/said" 2>&1 || fail "need_packages failed for --no-install: $(cat "$bare/said")"
	cat >"$bare/expected" <<'EOF'
left out, for --no-install: sudo apt-get update
left out, for --no-install: sudo apt-get install -y a-package
left out, for --no-install: sudo localedef -i xx_XX -f UTF-8 xx_XX.UTF-8
left out, for --no-install: sudo dpkg --add-architecture i386
left out, for --no-install: sudo apt-get install -y b-package
EOF
	grep '^left out, for --no-install' "$bare/said" | diff - "$bare/expected" ||
		fail "for --no-install, need_packages did not name (>) each command that installs"
	[ ! -e "$bare/ran" ] || fail "for --no-install, need_packages ran: $(cat "$bare/ran")"
	# Each one missing is named, and stops it.
	while IFS='|' read -r missing said; do
		printf '%s\n' a-package b-package i386 xx_XX.utf8 | grep -vxF "$missing" >"$bare/present"
		if no_install >"$bare/said" 2>&1; then
			fail "need_packages passed for --no-install without $missing"
		fi
		grep -qxF "not installed, which --no-install leaves to the machine: $said" "$bare/said" ||
			fail "need_packages did not name $said: $(cat "$bare/said")"
	done <<'EOF'
a-package|a-package
xx_XX.utf8|the locale xx_XX.UTF-8
i386|the architecture i386
b-package|b-package
EOF
	[ ! -e "$bare/ran" ] || fail "for --no-install, need_packages ran: $(cat "$bare/ran")"

	step "CI's checks of a release, on releases made to fail them"
	# A refusal must be the release's last line; a release set must be
	# exactly the README's table, each checksum holding; packages compare
	# the same only with a folder of their namesakes.
	local fake=$scratch/fake-release case from to script said
	mkdir -p "$fake/cmake" "$fake/set"
	# what the fake release does, having emptied dist/ or not | what
	# release_refused must say of it
	while IFS='|' read -r script said; do
		printf '#!/bin/sh\n%s\nexit 1\n' "$script" >"$fake/cmake/release.sh"
		chmod +x "$fake/cmake/release.sh"
		if (release_refused "$fake" "release: refused") >"$log" 2>&1; then
			fail "release_refused passed a release that it must fail: $script"
		fi
		grep -qF "$said" "$log" || fail "release_refused did not say '$said': $(cat "$log")"
	done <<'EOF'
rm -f dist/*; echo "release: refused"; echo "and something after it"|the release did not end saying 'release: refused'
echo "release: refused"|a refused release left earlier
EOF
	printf '## Get it\n\n| `a-VERSION.zip` | a zip |\n| `b-VERSION.deb` | a package |\n| `r-VERSION.intoto.json` | its provenance |\n\n## Next\n' \
		>"$fake/README.md"
	# Held against some rows, as a release of some legs is: the set of
	# those rows only, not one with another row's file, nor a row that
	# the table lacks.
	local rows
	for case in whole extra missing checksum bill rows rows-extra rows-unnamed; do
		rm -f "$fake/set/"*
		for file in a-1.zip b-1.deb a-1.zip.cdx.json b-1.deb.cdx.json r-1.intoto.json; do
			printf '%s\n' "$file" >"$fake/set/$file"
			(cd "$fake/set" && sha256sum "$file" >"$file.sha256")
		done
		rows=()
		case $case in
		extra) touch "$fake/set/c-1.zip" ;;
		missing) rm "$fake/set/b-1.deb.sha256" ;;
		checksum) printf 'changed\n' >"$fake/set/a-1.zip" ;;
		rows) rm "$fake/set/b-1.deb"* && rows=(a-1.zip) ;;
		rows-extra) rows=(a-1.zip) ;;
		rows-unnamed)
			mv "$fake/set/b-1.deb" "$fake/set/c-1.deb" && rm "$fake/set/b-1.deb.sha256"
			(cd "$fake/set" && sha256sum c-1.deb >c-1.deb.sha256)
			rows=(a-1.zip c-1.deb)
			;;
		bill) rm "$fake/set/b-1.deb.cdx.json" "$fake/set/b-1.deb.cdx.json.sha256" ;;
		esac
		if (holds_release "$fake/set" "$fake" 1 "${rows[@]}") >"$log" 2>&1; then
			[ $case = whole ] || [ $case = rows ] || fail "holds_release passed a set with $case"
		else
			[ $case != whole ] && [ $case != rows ] || fail "holds_release failed the $case set: $(cat "$log")"
		fi
	done
	mkdir -p "$scratch/compared/same" "$scratch/compared/other" "$scratch/compared/none"
	printf 'an archive\n' >"$scratch/compared/same/a.zip"
	printf 'its checksum\n' >"$scratch/compared/same/a.zip.sha256"
	printf 'its bill of materials\n' >"$scratch/compared/same/a.zip.cdx.json"
	printf 'its checksum\n' >"$scratch/compared/same/a.zip.cdx.json.sha256"
	cp "$scratch/compared/same/"* "$scratch/compared/other/"
	(compare_packages "$scratch/compared/same" "$scratch/compared/other") >"$log" 2>&1 ||
		fail "two folders of the same packages compare as different: $(cat "$log")"
	for case in none itself a.zip a.zip.sha256 a.zip.cdx.json a.zip.cdx.json.sha256; do
		from=$scratch/compared/same to=$scratch/compared/other
		case $case in
		none) from=$scratch/compared/none ;;
		itself) to=$scratch/compared/same ;;
		*)
			cp "$scratch/compared/same/$case" "$scratch/compared/other/$case"
			echo changed >>"$scratch/compared/other/$case"
			;;
		esac
		if (compare_packages "$from" "$to") >"$log" 2>&1; then
			fail "compare_packages passed with $case changed or missing"
		fi
		cp "$scratch/compared/same/"* "$scratch/compared/other/"
	done

	# CI's steps run in its own environment, not in what its caller had:
	# this machine's or a contributor's settings reach none of them.
	local name status said
	for name in LANG LC_ALL LC_CTYPE LC_MESSAGES PYTHONDONTWRITEBYTECODE PYTHONUNBUFFERED CXXFLAGS; do
		[ -z "${!name+set}" ] || fail "the caller's $name reached the steps"
	done
	# And where the caller sets them all, as this one may not: a run
	# stopped at once, by a leg that is none, says what it runs with.
	status=0
	env LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=C.UTF-8 LC_MESSAGES=C.UTF-8 PYTHONDONTWRITEBYTECODE=1 \
		PYTHONUNBUFFERED=1 CXXFLAGS=-O0 bash .ci/run --no-install --leg nonesuch >"$log" 2>&1 || status=$?
	[ $status != 0 ] || fail ".ci/run --leg nonesuch passed"
	said=$(head -n 1 "$log")
	case $said in
	".ci/run: runs with the caller's "*) ;;
	*) fail ".ci/run did not say what it runs with: $(cat "$log")" ;;
	esac
	for name in LANG LC_ALL LC_CTYPE LC_MESSAGES PYTHONDONTWRITEBYTECODE PYTHONUNBUFFERED CXXFLAGS; do
		! printf '%s\n' "$said" | tr ' ' '\n' | grep -qxF "$name" || fail "the caller's $name reached the run: $said"
	done
	checked "the steps' environment"
	# A workflow whose tests ran none has not finished them.
	mkdir "$scratch/no-tests-cmake"
	printf '#!/bin/sh\necho "100%% tests passed, 0 tests failed out of 0"\n' >"$scratch/no-tests-cmake/cmake"
	chmod +x "$scratch/no-tests-cmake/cmake"
	if (PATH=$scratch/no-tests-cmake:$PATH && workflow_finished --workflow --preset default) >"$log" 2>&1; then
		fail "a workflow that ran no test passed: $(cat "$log")"
	fi
	grep -qxF "cmake --workflow --preset default: its test step did not finish" "$log" ||
		fail "a workflow that ran no test: $(cat "$log")"
	checked "a workflow of no tests"
	# A step that checks nothing fails, even after one that checked; one
	# that checks passes, saying so.
	(scratch=$scratch/stepped && mkdir "$scratch" && step_one() { checked; } && step_nothing() { :; } &&
		run_step one && run_step nothing) >"$log" 2>&1 && fail "a step that checked nothing passed"
	grep -qxF "FAILED: step nothing checked nothing" "$log" || fail "a step that checked nothing: $(cat "$log")"
	# A step that writes in the checkout, even what git ignores, fails.
	status=0
	(scratch=$scratch/stepped && step_writes() { checked; mkdir tests/__pycache__ && touch tests/__pycache__/x; } &&
		run_step writes) >"$log" 2>&1 || status=$?
	rm -rf tests/__pycache__
	[ $status != 0 ] || fail "a step that wrote in the checkout passed"
	grep -qxF "FAILED: step writes wrote in the checkout: ?? tests/__pycache__/" "$log" ||
		fail "a step that wrote in the checkout: $(cat "$log")"
	(scratch=$scratch/stepped && step_one() { checked; } && run_step one) >"$log" 2>&1 ||
		fail "a step that checked passed not: $(cat "$log")"
	grep -qxF "=== one: checked 1" "$log" || fail "a step that checked once: $(cat "$log")"
	# A set-up is no check; a step that says it leaves its checks out
	# passes, saying so, unless it checked.
	(scratch=$scratch/stepped && step_set_up() { prepare true; } && run_step set_up) >"$log" 2>&1 &&
		fail "a step that only set up passed"
	grep -qxF "FAILED: step set_up checked nothing" "$log" || fail "a step that only set up: $(cat "$log")"
	(scratch=$scratch/stepped && step_away() { left_out_step "for a reason"; } && run_step away) >"$log" 2>&1 ||
		fail "a step that left its checks out failed: $(cat "$log")"
	grep -qxF "=== away: left out, for a reason" "$log" || fail "a step that left its checks out: $(cat "$log")"
	(scratch=$scratch/stepped && step_both() { checked; left_out_step "for a reason"; } && run_step both) \
		>"$log" 2>&1 && fail "a step that checked and left its checks out passed"
	grep -qxF "FAILED: step both checked, and said it left its checks out" "$log" ||
		fail "a step that checked and left its checks out: $(cat "$log")"
	# The rows of the faults table that no build tried, each said.
	printf '%s\n' '# test | file | reason | expression' 'a | f | tried in one | s/x/y/' \
		'b | f | tried in none | s/x/y/' 'c | f | disabled | s/x/y/' >"$scratch/untried.txt"
	printf '%s\n' 'a: not in this build, so not tried: tried in one' \
		'b: not in this build, so not tried: tried in none' 'c: disabled in this build, so not tried: disabled' \
		>"$scratch/untried-1.log"
	printf '%s\n' 'a: tried: tried in one' 'b: not in this build, so not tried: tried in none' \
		'c: disabled in this build, so not tried: disabled' >"$scratch/untried-2.log"
	[ "$(untried_rows "$scratch/untried.txt" "$scratch/untried-1.log" "$scratch/untried-2.log")" = \
		'b | f | tried in none | s/x/y/
c | f | disabled | s/x/y/' ] || fail "untried_rows said: $(untried_rows "$scratch/untried.txt" \
		"$scratch/untried-1.log" "$scratch/untried-2.log")"

	step "CI's guards, on what each must fail"
	# A folder left holding a file; a status of 0 where a failure was
	# due; a terminal server that carries the mark; a run that keeps its
	# folder in /tmp. Each guard must fail, saying what it found, and
	# pass where there is nothing to find.
	local guard folder status
	mkdir "$scratch/guarded"
	(left_empty "$scratch/guarded" "nothing") >"$log" 2>&1 ||
		fail "left_empty failed an empty folder: $(cat "$log")"
	touch "$scratch/guarded/left"
	(failed_status 1 "a failure") >"$log" 2>&1 ||
		fail "failed_status failed status 1: $(cat "$log")"
	(no_tmux_left "$scratch/tmux-guarded") >"$log" 2>&1 ||
		fail "no_tmux_left failed where no server runs: $(cat "$log")"
	(keeps_no_folder true) >"$log" 2>&1 || fail "keeps_no_folder failed true: $(cat "$log")"
	# The short folder that a test case runs in is named as the guard
	# looks for it, by this checkout.
	printf 'pwd >"$1"\n' >"$scratch/where.sh"
	cmake -DPROGRAM=/bin/sh "-DSHORT=$scratch/where.sh" "-DWORK=$scratch/where" -P tests/run.cmake \
		-- where.sh "$scratch/where.txt" >"$log" 2>&1 || fail "a case in a short folder: $(cat "$log")"
	grep -qx "/tmp/tarvel-plinsk\.$checkout_mark\.[a-z0-9]\{12\}" "$scratch/where.txt" ||
		fail "a case ran in $(cat "$scratch/where.txt"), which keeps_no_folder does not look for"
	# So is the folder of a console test's terminal server, which tmux
	# names to what runs in it.
	: >"$scratch/screen"
	sh tests/console.sh "$scratch/console" "$scratch/screen" 0 - \
		sh -c 'printf %s "${TMUX%%,*}" >"$0"' "$scratch/tmux.txt" >"$log" 2>&1 ||
		fail "a console test of an empty screen: $(cat "$log")"
	grep -qx "/tmp/tarvel-plinsk\.$checkout_mark\.[A-Za-z0-9]\{6\}/tmux" "$scratch/tmux.txt" ||
		fail "a console test's server ran in $(cat "$scratch/tmux.txt"), which keeps_no_folder does not look for"
	# Nor is a folder of another checkout's run this run's.
	status=0
	(keeps_no_folder mktemp -d /tmp/tarvel-plinsk-release.000000000000.XXXXXX) >"$log" 2>&1 || status=$?
	folder=$(grep -x '/tmp/tarvel-plinsk-release\.000000000000\.[A-Za-z0-9]\{6\}' "$log") && rm -r "$folder"
	[ $status = 0 ] || fail "keeps_no_folder took another checkout's folder for its own: $(cat "$log")"
	# A server that goes by itself, should this step fail before it
	# stops it.
	env CI_RUN="$scratch/tmux-guarded" tmux -S "$scratch/tmux-guarded.socket" -f /dev/null \
		new-session -d sleep 30
	# guard and its input | what it must say
	while IFS='|' read -r guard said; do
		status=0
		(eval "$guard") >"$log" 2>&1 || status=$?
		# The folder that mktemp made and named goes, whatever the guard did.
		folder=$(grep -Ex "/tmp/tarvel-plinsk(-release)?\.$checkout_mark\.[A-Za-z0-9]{6}" "$log") && rm -r "$folder"
		[ $status != 0 ] || fail "$guard passed"
		grep -qF "$said" "$log" || fail "$guard did not say '$said': $(cat "$log")"
	done <<EOF
left_empty "$scratch/guarded" "a step"|FAILED: a step left in $scratch/guarded: left
failed_status 0 "a release interrupted"|FAILED: a release interrupted ended with status 0
no_tmux_left "$scratch/tmux-guarded"|FAILED: console tests left their tmux servers:
keeps_no_folder mktemp -d /tmp/tarvel-plinsk.$checkout_mark.XXXXXX|FAILED: mktemp -d /tmp/tarvel-plinsk.$checkout_mark.XXXXXX left in /tmp:
keeps_no_folder mktemp -d /tmp/tarvel-plinsk-release.$checkout_mark.XXXXXX|FAILED: mktemp -d /tmp/tarvel-plinsk-release.$checkout_mark.XXXXXX left in /tmp:
EOF
	tmux -S "$scratch/tmux-guarded.socket" kill-server 2>/dev/null || :
}
