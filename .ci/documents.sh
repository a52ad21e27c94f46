# documents: every shell block of README.md and then of HACKING.md, run as a reader types them; needs: nothing, the blocks install and build what they use (for --no-install, what they install already there, each missing one named)

step_documents() {
	local document
	if [ -n "$only_leg" ]; then
		need_packages
		for document in README.md HACKING.md; do
			run_document "$document" "$only_leg"
		done
		built="$built$only_leg "
		return
	fi
	for document in README.md HACKING.md; do
		run_document "$document"
	done
	packages_installed=true released=true built=" ${configured[*]} "
}
