# read-only: the default and windows workflows in a clone mounted read-only but for build/, as a sandboxed build has it; needs: the documents' packages

step_read-only() {
	step "the workflows in a read-only checkout"
	# Nothing but build/ may be written: the checkout is bound read-only
	# over itself, in a mount namespace of the step's own, and build/
	# bound writable inside it.
	local tree=$scratch/read-only preset
	need_packages
	git clone -q . "$tree" && mkdir "$tree/build"
	for preset in default windows; do
		printf '%s\n' "${configured[@]}" | grep -qxF -- "$preset" || continue
		quiet unshare --mount bash -c "$(declare -f workflow_finished)"'
			set -e
			mount --make-rprivate /
			mount --bind "$1" "$1" && mount --bind "$1/build" "$1/build"
			mount -o remount,bind,ro "$1"
			! touch "$1/written" 2>/dev/null || { echo "$1 is not read-only"; exit 1; }
			cd "$1" && workflow_finished --workflow --preset "$2"' bash "$tree" "$preset"
	done
}
