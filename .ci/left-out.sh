# left-out: no test case left out, and that check on builds made to leave some out; needs: every configured leg's workflow

step_left-out() {
	# Every case must have run where everything it needs is installed.
	step "no case left out"
	local preset
	need_built "${configured[@]}"
	for preset in "${configured[@]}"; do
		left_out "build/$preset"
	done
	[ -z "$only_leg" ] || [ "$only_leg" = default ] || return 0

	step "the check of cases left out, on builds that leave some out"
	local said program preset tool
	# A test disabled for want of its tool, in a build of its own, and
	# one that the table of cases names and nothing registers, must each
	# fail and be named.
	mkdir "$scratch/disabled"
	cat >"$scratch/disabled/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(disabled CXX)
enable_testing()
add_test(NAME tarvel.console COMMAND true)
add_test(NAME tarvel.stdout.close-fails COMMAND true)
add_test(NAME tarvel.unknown COMMAND true)
add_test(NAME fails.console COMMAND true)
set_tests_properties(tarvel.console PROPERTIES DISABLED TRUE LABELS "posix-shell;tmux")
# Forgiven only under wine, which this build is not.
set_tests_properties(tarvel.stdout.close-fails PROPERTIES DISABLED TRUE LABELS "posix-shell;strace")
# A label that says what a test is for is no need of it.
set_tests_properties(fails.console PROPERTIES DISABLED TRUE LABELS "posix-shell;checks;tmux")
EOF
	# The helper that every step uses, itself.
	prepare cmake -S "$scratch/disabled" -B "$scratch/disabled/build" -G Ninja
	if (left_out "$scratch/disabled/build") >"$scratch/left-out.log" 2>&1; then
		fail "a build whose tests need a missing tmux and strace left out nothing"
	fi
	cp "$scratch/left-out.log" "$log"
	for said in 'tarvel.console did not run: it needs posix-shell, tmux' \
		'tarvel.stdout.close-fails did not run: it needs posix-shell, strace' \
		'fails.console did not run: it needs posix-shell, tmux' \
		'tarvel.unknown is registered, and tests/cases.txt names it for no build' \
		'plinsk.plain is not registered, though a build of its kind'; do
		grep -qF "$said" "$log" || fail "the check of cases left out did not say '$said': $(cat "$log")"
	done
	# What only a Windows program lacks is forgiven under wine, and
	# nowhere else: a Windows leg without tmux, a cross Linux leg without
	# strace.
	for said in 'windows TMUX tarvel.console did not run: it needs posix-shell, tmux' \
		'linux-arm64 STRACE tarvel.stdout.close-fails did not run: it needs posix-shell, strace'; do
		read -r preset tool said <<<"$said"
		prepare cmake --preset "$preset" -B "$scratch/no-$tool-$preset" "-D$tool=OFF"
		if cmake "-DBUILD=$scratch/no-$tool-$preset" -P tests/left-out.cmake >"$log" 2>&1; then
			fail "$preset without $tool left out nothing"
		fi
		grep -qF "$said" "$log" || fail "$preset without $tool: the check did not say '$said': $(cat "$log")"
	done
	mkdir "$scratch/cases"
	cp tests/left-out.cmake "$scratch/cases/"
	{ cat tests/cases.txt && echo "all PROGRAM.registered-by-nobody"; } >"$scratch/cases/cases.txt"
	if cmake -DBUILD=build/default -P "$scratch/cases/left-out.cmake" >"$log" 2>&1; then
		fail "a case that nothing registers was not missed"
	fi
	for program in tarvel plinsk; do
		grep -qF "$program.registered-by-nobody is not registered, though a build of its kind" "$log" ||
			fail "the case that nothing registers was not named for $program: $(cat "$log")"
	done
}
