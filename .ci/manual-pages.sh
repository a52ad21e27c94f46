# manual-pages: the manual pages through mandoc's lint, each reference to its sibling found; needs: the documents' packages

step_manual-pages() {
	step "manual pages"
	need_packages
	# The pages' references are looked up in a manual path of their own,
	# with its own database, never in the system's, which may hold an
	# installed copy of them that its database does not list yet.
	local manuals=$scratch/manuals lint
	mkdir -p "$manuals/man1" && cp man/*.1 "$manuals/man1/" && makewhatis "$manuals"
	lint=$(mandoc -Tlint -W style -M "$manuals" man/*.1 2>&1) || fail "mandoc: $lint"
	[ -z "$lint" ] || fail "$lint"
	checked
}
