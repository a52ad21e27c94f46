# interrupted: the release interrupted by SIGINT and by SIGTERM stops within seconds and leaves nothing; needs: the documents' packages

step_interrupted() {
	step "an interrupted release leaves nothing behind"
	# Interrupted while a leg's step runs, the release must stop within
	# seconds with a failure, and leave no process that it started (each
	# carries this step's mark in its environment), no scratch folder
	# and nothing in dist/.
	local tree=$scratch/interrupted signal when mark temporary pid status tries left
	need_packages
	git clone -q . "$tree"
	while read -r signal when; do
		mark=$scratch/interrupted-$signal temporary=$scratch/temporary-$signal
		mkdir -p "$temporary"
		# Job control, so that SIGINT is not ignored as it is for a job
		# in the background.
		set -m
		(cd "$tree" && exec env CI_RUN="$mark" TMPDIR="$temporary" cmake/release.sh) \
			</dev/null >"$log" 2>&1 &
		pid=$!
		set +m
		release_reaches "$log" "$when"
		# Well into the step: under wine, once the release's wine server runs.
		if [ "$when" = windows.test ]; then
			tries=0
			until marked "$mark" | grep " wineserver" >/dev/null; do
				tries=$((tries + 1))
				[ $tries -le 120 ] || fail "no wine server in 60 s of the Windows tests"
				sleep 0.5
			done
		fi
		sleep 3
		kill "-$signal" "$pid"
		SECONDS=0
		status=0
		wait "$pid" || status=$?
		[ $SECONDS -le 20 ] || fail "SIG$signal took $SECONDS s to stop the release"
		failed_status $status "the release interrupted by SIG$signal"
		tail -n 1 "$log" | grep -qxF "release: interrupted by SIG$signal; nothing is released" ||
			fail "the release did not say it was interrupted: $(tail -n 5 "$log")"
		left=$(marked "$mark")
		if [ -n "$left" ]; then
			echo "$left" | awk '{ print $1 }' | xargs -r kill -KILL 2>/dev/null || :
			fail "SIG$signal left running: $left"
		fi
		left_empty "$temporary" "SIG$signal"
		left_empty "$tree/dist" "SIG$signal"
		echo "SIG$signal at $when: stopped in $SECONDS s with status $status, nothing left"
		checked
	done <<'EOF'
INT windows.test
TERM linux-arm64.build
EOF
}
