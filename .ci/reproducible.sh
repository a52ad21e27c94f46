# reproducible: every leg's programs and packages the same from a clone and from the source package; needs: the release

step_reproducible() {
	step "reproducible builds and packages"
	# The same commit twice: a clone, and its source package unpacked
	# with fresh file times inside another git checkout; built at
	# different paths in build directories of different names, each leg
	# configured by its own preset, packaged seconds apart in other zones.
	local one=$scratch/one second leg program programs installed
	need_release
	git clone -q . "$one"
	second=$(unpacked_source)
	built() {
		local tree=$1 directory=$2 preset=$3
		prepare cmake -S "$tree" --preset "$preset" -B "$directory"
		prepare cmake --build "$directory"
		prepare cmake --install "$directory" --prefix "$directory-installed" --strip
		(cd "$directory" && prepare cpack)
	}
	for leg in "${legs[@]}"; do
		(cd "$one" && TZ=UTC built "$one" "$one/b-$leg" "$leg")
		sleep 2
		(cd "$second" && TZ=Pacific/Kiritimati built "$second" "$second/build-$leg-2" "$leg")
		programs=0
		for program in tarvel plinsk tarvel.exe plinsk.exe; do
			[ -e "$one/b-$leg/$program" ] || continue
			programs=$((programs + 1))
			compare "$one/b-$leg/$program" "$second/build-$leg-2/$program"
			installed=$(cd "$one/b-$leg-installed" && find . -name "$program")
			[ -n "$installed" ] || fail "$leg installs no $program"
			compare "$one/b-$leg-installed/$installed" "$second/build-$leg-2-installed/$installed"
		done
		[ $programs = 2 ] || fail "$leg built $programs programs, not tarvel and plinsk"
		compare_packages "$one/b-$leg" "$second/build-$leg-2"
		(cd "$one/b-$leg" && sha256sum -c --quiet ./*.sha256)
	done
}
