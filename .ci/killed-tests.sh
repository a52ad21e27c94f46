# killed-tests: the README's test command fails, in one line saying why, when its ctest is killed part-way; needs: the documents' packages

step_killed-tests() {
	step "the test command, its ctest killed part-way"
	# A test that kills its ctest: CMake's workflow goes on to the
	# package step, which must refuse the build in one line and leave no
	# archive, and CI's own check of a workflow must fail it too. A test
	# run that ends, of one test even, lets the build be packaged again.
	local tree=$scratch/killed-tests archive said left
	need_packages
	git clone -q . "$tree"
	# It ends too, so that nothing of it runs on past its ctest.
	sed -i '2i kill -TERM $PPID; exit 1' "$tree/tests/defaults.sh"
	commit_in "$tree" "a test that kills its ctest"
	archive=tarvel-plinsk-$version-Linux.tar.gz
	said="   $archive: not packaged, for the last test run of this build did not finish; run its tests again"
	if (cd "$tree" && command cmake --workflow --preset default) >"$log" 2>&1; then
		cat "$log"
		fail "the test command passed, though its ctest was killed"
	fi
	grep -qxF -- "$said" "$log" || {
		cat "$log"
		fail "the test command whose ctest was killed did not say '$said'"
	}
	left=$(cd "$tree/build/default" && ls -d ./*.tar.gz* 2>/dev/null || :)
	[ -z "$left" ] || fail "the refused package left $left"
	if (cd "$tree" && workflow_finished --workflow --preset default) >"$log" 2>&1; then
		cat "$log"
		fail "a workflow whose ctest was killed passed"
	fi
	# As CMake 3.25 does, a workflow that goes on past its killed ctest
	# and exits 0: CI's check must fail it by the summary missing.
	mkdir "$scratch/killed-cmake"
	printf '#!/bin/sh
echo "Test project $PWD"
echo "    Start  1: tarvel.plain"
' \
		>"$scratch/killed-cmake/cmake"
	chmod +x "$scratch/killed-cmake/cmake"
	if (PATH=$scratch/killed-cmake:$PATH && workflow_finished --workflow --preset default) >"$log" 2>&1; then
		cat "$log"
		fail "a workflow of status 0 whose ctest did not finish passed"
	fi
	grep -qxF "cmake --workflow --preset default: its test step did not finish" "$log" ||
		fail "a workflow whose ctest did not finish: $(cat "$log")"
	git -C "$tree" reset -q --hard HEAD~1
	(cd "$tree" && quiet ctest --preset default -R '^tarvel\.plain$')
	(cd "$tree" && quiet cpack --preset default)
	[ -f "$tree/build/default/$archive" ] || fail "a build whose tests ended again was not packaged"
}
