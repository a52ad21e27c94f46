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
	# The tag that the documents push goes to a scratch repository, not
	# to the clone's origin, which would then hold it for every run after.
	local published=$scratch/published.git origin
	origin=$(git remote get-url origin) || fail "the clone has no origin for the documents to push the tag to"
	git init -q --bare "$published"
	export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0="url.$published.pushInsteadOf" GIT_CONFIG_VALUE_0="$origin"
	for document in README.md HACKING.md; do
		run_document "$document"
	done
	unset GIT_CONFIG_COUNT GIT_CONFIG_KEY_0 GIT_CONFIG_VALUE_0
	git -C "$published" rev-parse -q --verify "refs/tags/v$version" >/dev/null ||
		fail "the documents pushed no tag v$version"
	packages_installed=true released=true built=" ${configured[*]} "
}
