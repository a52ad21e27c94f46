# any-path: the test command and the release at long paths, with spaces and letters beyond ASCII, in a clone with Windows line ends, the test command under a caller's build variables, with no home and in Turkish; needs: the documents' packages

step_any-path() {
	step "the test command and the release at long paths, with spaces and other letters"
	# A checkout, its build directories and TMPDIR each more than 200
	# characters down, through folders whose names hold spaces and
	# letters beyond ASCII; from /tmp, so that a deep TMPDIR of CI's own
	# does not make them deeper than wine can take a prefix.
	elsewhere=$(mktemp -d /tmp/tarvel-plinsk-any-path.XXXXXX)
	local deep=$elsewhere folder tree temporary
	for folder in "a folder with spaces in its name" "größere Verzeichnisse für Übersetzungen" \
		"çà et là, ñ y ø, à la façon d'une île" "очень длинный путь к файлам" \
		"yet another folder, to make the path long enough"; do
		deep="$deep/$folder"
	done
	tree="$deep/checkout of tarvel and plinsk" temporary="$deep/temporary files"
	need_packages
	[ ${#tree} -ge 200 ] && [ ${#temporary} -ge 200 ] || fail "not deep enough: $tree"
	mkdir -p "$temporary"
	# Cloned with Windows line ends, and tested with what builds read set
	# by the caller, which the test command takes as a user's own.
	git clone -q -c core.autocrlf=true . "$tree"
	# No home, and Turkish, whose letters fold otherwise.
	(export TMPDIR=$temporary SOURCE_DATE_EPOCH=1 CXXFLAGS=-O0 CMAKE_BUILD_TYPE=Debug HOME=/nonexistent \
		LC_ALL=tr_TR.UTF-8 && cd "$tree" && quiet workflow_finished --workflow --preset default)
	[ ! -e /nonexistent ] || fail "the test command made /nonexistent, its HOME"
	left_out "$tree/build/default"
	# A leg of each kind that a path reaches otherwise: a tar.gz, a zip
	# made under wine, a Debian package.
	(export TMPDIR=$temporary && cd "$tree" && quiet cmake/release.sh --leg default --leg windows --leg deb)
	holds_release "$tree/dist" "$tree" "$version" "tarvel-plinsk-$version-Source.tar.gz" \
		"tarvel-plinsk-$version-Linux.tar.gz" "tarvel-plinsk-$version-win32.zip" "tarvel-plinsk_${version}_amd64.deb"
	left_empty "$temporary" "the release"
	rm -rf "$elsewhere"
}
