# apt: the Debian package installed and purged by apt, left out for --no-install; needs: the deb workflow

step_apt() {
	step "Debian package, installed and purged by apt"
	local debs program file
	if ! $install; then
		left_out_step "for --no-install"
		return
	fi
	need_built deb
	debs=(build/deb/*.deb)
	[ ${#debs[@]} = 1 ] && [ -e "${debs[0]}" ] || fail "not one Debian package: ${debs[*]}"
	quiet apt-get install -y "./${debs[0]}"
	for program in tarvel plinsk; do
		"/usr/bin/$program" </dev/null | cmp - "tests/expected/$program.lf"
		man -w "$program" >/dev/null
	done
	dpkg-query -L tarvel-plinsk >"$scratch/deb-files"
	quiet apt-get purge -y tarvel-plinsk
	if dpkg-query -W tarvel-plinsk 2>/dev/null; then
		fail "tarvel-plinsk is still known to dpkg"
	fi
	# Of the directories, only the package's own must go; the rest are shared.
	while read -r file; do
		[ -d "$file" ] && [ "$file" != /usr/share/doc/tarvel-plinsk ] && continue
		[ ! -e "$file" ] || fail "left behind: $file"
	done <"$scratch/deb-files"
	checked
}
