# manual-pages: the manual pages through mandoc's lint; needs: the documents' packages

step_manual-pages() {
	step "manual pages"
	need_packages
	# mandoc knows only the system's own manuals, not each page's sibling.
	local lint
	lint=$(mandoc -Tlint man/*.1 2>&1 | grep -v 'referenced manual not found: Xr \(tarvel\|plinsk\) 1$' || :)
	[ -z "$lint" ] || fail "$lint"
	checked
}
