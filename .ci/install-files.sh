# install-files: cmake --install puts every file in place, the programs stripped, from the README's quick build and from the default workflow, whose list of what it installed the benchmark leaves alone, both listing the same files, which the README's removal takes away; needs: the default workflow

step_install-files() {
	step "install"
	# The quick build of the README, as it types it, and the test
	# command's build install the same files.
	local quick=$scratch/quick into build file program left
	need_built default
	prepare cmake -S . -B "$quick" -G Ninja
	prepare cmake --build "$quick"
	for build in "$quick" build/default; do
		into=$scratch/installed-${build##*/}
		prepare cmake --install "$build" --prefix "$into" --strip
		for file in bin/tarvel bin/plinsk share/man/man1/tarvel.1 share/man/man1/plinsk.1 \
			share/doc/tarvel-plinsk/README.md share/doc/tarvel-plinsk/LICENSE \
			share/doc/tarvel-plinsk/THIRD-PARTY-NOTICES; do
			test -f "$into/$file" || fail "not installed from $build: $file"
		done
		for program in tarvel plinsk; do
			# Not grep -q: readelf would die of SIGPIPE, and pipefail report it.
			if readelf -S "$into/bin/$program" | grep '\.symtab' >/dev/null; then
				fail "$program installed from $build is not stripped"
			fi
		done
		checked
	done
	# Both list the same files, and the README's removal takes either
	# install away, leaving folders alone, empty, the documentation's
	# among them.
	same_list() { sed "s|^$scratch/installed-$1/||" "$2/install_manifest.txt" | LC_ALL=C sort; }
	[ "$(same_list quick "$quick")" = "$(same_list default build/default)" ] ||
		fail "the quick build and the test command install other files: $(diff <(same_list quick "$quick") \
			<(same_list default build/default))"
	[ -s "$quick/install_manifest.txt" ] || fail "the quick build's install listed nothing"
	xargs -d '\n' rm -- <"$quick/install_manifest.txt"
	left=$(find "$scratch/installed-quick" ! -type d)
	[ -z "$left" ] || fail "the README's removal left: $left"
	[ -d "$scratch/installed-quick/share/doc/tarvel-plinsk" ] ||
		fail "the README's removal took share/doc/tarvel-plinsk away, which it says stays"
	checked
	# The benchmark installs the programs of the build it measures, but
	# leaves the list of what the user installed from it, which the
	# README's removal reads.
	cp build/default/install_manifest.txt "$scratch/manifest"
	quiet bench/run.sh build/default
	cmp build/default/install_manifest.txt "$scratch/manifest" ||
		fail "bench/run.sh changed build/default/install_manifest.txt"
	checked
}
