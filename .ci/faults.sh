# faults: the test scripts' failure paths (the tests labelled checks) on every release leg, every fault of tests/sbom.sh planted in some leg's bill, and each fault of tests/faults.txt, planted in a copy of the tree, failing the test its row names; needs: every release leg's workflow

# Each row is tried in the default build or the Windows one, where all
# but the Debian package's tests are; the rows that neither tried, in
# the deb build. A row that no build tried is a fault that nothing
# keeps caught.
step_faults() {
	step "the test scripts' failure paths, which the test presets leave out"
	local preset builds=() logs=() table=tests/faults.txt untried
	need_built "${legs[@]}"
	# Side by side, as many as the machine has processors: each works in
	# a folder of its own, and the slowest takes a minute or two.
	for preset in "${legs[@]}"; do
		quiet ctest --test-dir "build/$preset" -L '^checks$' -j "$(nproc)" --output-on-failure --no-tests=error
	done
	# A fault of the bills' check that no leg's bill could hold is one
	# that nothing keeps caught.
	if [ ${#legs[@]} = ${#all_legs[@]} ]; then
		for preset in "${legs[@]}"; do
			[ -f "build/$preset/tests/work/package.sbom.fails/unplanted" ] ||
				fail "$preset: tests/sbom.sh's faults were not tried"
		done
		unplanted=$(for preset in "${legs[@]}"; do
			LC_ALL=C sort -u "build/$preset/tests/work/package.sbom.fails/unplanted"
		done | LC_ALL=C sort | uniq -c | awk -v legs=${#legs[@]} '$1 == legs { sub(/^ *[0-9]+ /, ""); print }')
		[ -z "$unplanted" ] || fail "faults of tests/sbom.sh that no release leg's bill holds:
$unplanted"
		checked
	fi

	step "the faults once planted, each caught again"
	for preset in default windows deb; do
		printf '%s\n' "${legs[@]}" | grep -qxF "$preset" && builds+=("$preset")
	done
	[ ${#builds[@]} -gt 0 ] || return 0
	need_built "${builds[@]}"
	for preset in "${builds[@]}"; do
		# The deb build tries only what the others did not, and nothing
		# without them: a row of a static build's check is not its own.
		if [ "$preset" = deb ]; then
			[ ${#logs[@]} -gt 0 ] || continue
			untried_rows "$table" "${logs[@]}" >"$scratch/faults-untried.txt"
			table=$scratch/faults-untried.txt
			[ -s "$table" ] || continue
		fi
		if ! sh tests/faults.sh "$table" cmake ctest "$PWD" "$PWD/build/$preset" \
			"$PWD/build/$preset/tests/work" "$scratch/faults-$preset" >"$scratch/faults-$preset.log" 2>&1; then
			cat "$scratch/faults-$preset.log"
			fail "$preset: a planted fault went through, or the faults could not be planted"
		fi
		logs+=("$scratch/faults-$preset.log")
		checked
	done
	# A fault whose test then crashes, with status 2, is no fault caught.
	if [ "${builds[0]}" = default ]; then
		printf '%s\n' 'fails.notices | tests/fails.sh | a crash | s/^set -u$/exit 2/' >"$scratch/faults-crash.txt"
		if sh tests/faults.sh "$scratch/faults-crash.txt" cmake ctest "$PWD" "$PWD/build/default" \
			"$PWD/build/default/tests/work" "$scratch/faults-crash" >"$log" 2>&1; then
			fail "tests/faults.sh took a test that crashed for a fault caught: $(cat "$log")"
		fi
		grep -qxF "fails.notices ended with status 2; expected 1, a check that failed" "$log" ||
			fail "tests/faults.sh on a test that crashed: $(cat "$log")"
		checked
	fi
	[ ${#builds[@]} = 3 ] || return 0
	untried=$(untried_rows tests/faults.txt "${logs[@]}")
	[ -z "$untried" ] || fail "rows of tests/faults.txt that no build tried:
$untried"
}
