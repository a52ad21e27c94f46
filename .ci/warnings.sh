# warnings: every configured leg configures with --warn-uninitialized and no warning; needs: the documents' packages

step_warnings() {
	step "configures that warn of nothing"
	# Every leg configures with no warning, of uninitialised variables too.
	local preset
	need_packages
	for preset in "${configured[@]}"; do
		cmake --preset "$preset" -B "$scratch/warnings-$preset" --warn-uninitialized >"$log" 2>&1 ||
			fail "$preset does not configure: $(cat "$log")"
		! grep -n 'Warning' "$log" || fail "$preset warns as it configures: $(cat "$log")"
		checked
	done
}
