# package-tests: each release leg's archive and bill of materials are those its package tests checked; needs: every release leg's workflow

step_package-tests() {
	step "each release workflow leaves the archive its package test checked"
	local preset tested archives archive file
	need_built "${legs[@]}"
	for preset in "${legs[@]}"; do
		tested=build/$preset/tests/work/package
		archives=0
		for archive in "$tested"/*.{tar.gz,zip,deb}; do
			[ -e "$archive" ] || continue
			archives=$((archives + 1))
			for file in "${archive##*/}"{,.sha256,.cdx.json,.cdx.json.sha256}; do
				cmp "$tested/$file" "build/$preset/$file" || fail "$preset: build/$preset/$file"
				checked
			done
		done
		[ $archives = 1 ] || fail "$preset: the package test left $archives archives"
	done
}
