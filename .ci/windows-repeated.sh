# windows-repeated: the Windows tests run a second time, leaving no terminal server and no folder in /tmp, nor do the default leg's console tests, a wine server that goes by itself, and wine's start naming too low a limit of open files; needs: every release leg's workflow

step_windows-repeated() {
	step "Windows tests repeated"
	# Every setup and cleanup must hold when it runs a second time.
	local preset servers mark=$scratch/wine-bound tries=0
	need_built "${legs[@]}"
	# The marks find what carries them.
	CI_RUN=$scratch/repeated sleep 60 &
	servers=$(marked "$scratch/repeated")
	kill $! && wait $! 2>/dev/null || :
	printf '%s\n' "$servers" | grep ' sleep' >/dev/null || fail "marked found no marked sleep: '$servers'"
	checked "marked"
	for preset in "${legs[@]}"; do
		# The console tests of the default leg leave no socket folder.
		if [ "$preset" = default ]; then
			keeps_no_folder quiet ctest --test-dir build/default -L tmux -LE '^checks$' --output-on-failure
		fi
		under_wine "build/$preset" || continue
		# Each run leaves no short folder.
		keeps_no_folder quiet env CI_RUN="$scratch/repeated" ctest --test-dir "build/$preset" \
			--repeat until-fail:2 -LE '^checks$' --output-on-failure
		# Each console test stops the terminal server it started.
		no_tmux_left "$scratch/repeated"
		# A ctest that ends without wine.stop, as an interrupted one does,
		# leaves a wine server that goes by itself; the first leg shows it.
		[ $tries = 0 ] || continue
		CI_RUN=$mark quiet ctest --test-dir "build/$preset" -R '^tarvel\.plain$' -FC wine
		until [ -z "$(marked "$mark" | grep ' wineserver' || :)" ]; do
			tries=$((tries + 1))
			[ $tries -le 90 ] || fail "a wine server without wine.stop still runs after 45 s"
			sleep 0.5
		done
		echo "the wine server of $preset went by itself within $((tries / 2)) s"
		# Under too low a limit of open files, wine's start names it
		# instead of failing as wine does, in a library not loaded.
		if (ulimit -Sn 256 && exec ctest --test-dir "build/$preset" -R '^wine\.start$' --output-on-failure) \
			>"$log" 2>&1; then
			fail "wine.start passed under ulimit -n 256"
		fi
		grep -qxF "wine needs 1024 file descriptors, and ulimit -n allows 256; raise it (ulimit -n $(ulimit -Hn) is the most it may be)" \
			"$log" || fail "wine.start under ulimit -n 256: $(cat "$log")"
		checked "wine.start's limit"
	done
}
