# presets: Visual Studio's preset is not offered on Linux; needs: nothing

step_presets() {
	step "presets by host"
	# On Linux, Visual Studio's preset must not be offered.
	if cmake --list-presets | grep '"msvc"' >/dev/null; then
		fail "msvc is listed on Linux"
	fi
	checked
}
