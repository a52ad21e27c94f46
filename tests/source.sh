#!/bin/sh
# Makes the source package as a packager may, under umask 077 from a
# clone below a directory named build, and checks that it holds exactly
# what git tracks, each file owned by root with the mode of its kind;
# that a tracked file missing from the tree stops it with the file's
# name, leaving no archive and no checksum; and that a tree that is no
# git checkout is refused the same way.
#
# usage: source.sh cmake cpack source work-dir version
set -u
cmake=$1 cpack=$2 source=$3 work=$4 version=$5
name=tarvel-plinsk-$version-Source.tar.gz
umask 077
rm -rf "$work" && mkdir -p "$work" || exit 2
tree=$work/build/tree build=$work/build/tree/build/out
git clone -q "$source" "$tree" &&
	"$cmake" -S "$tree" -B "$build" -DBUILD_TESTING=OFF >"$work/log" 2>&1 ||
	{ cat "$work/log"; exit 2; }
failed=0
fail() { echo "$*"; failed=1; }
package() { (cd "$build" && "$cpack" --config CPackSourceConfig.cmake) >"$work/log" 2>&1; }

package || { cat "$work/log"; exit 1; }
# mode, owner and path of each entry; the mode from git's own record
git -C "$tree" ls-files -s | sed "s|^100755 [^	]*	|-rwxr-xr-x 0/0 tarvel-plinsk-$version-Source/|;
	s|^100644 [^	]*	|-rw-r--r-- 0/0 tarvel-plinsk-$version-Source/|" | LC_ALL=C sort >"$work/tracked"
tar --numeric-owner -tvzf "$build/$name" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort >"$work/held"
cmp -s "$work/tracked" "$work/held" ||
	fail "$name differs from what git tracks (< tracked, > held):
$(diff "$work/tracked" "$work/held")"
(cd "$build" && sha256sum -c --quiet "$name.sha256") || fail "$name.sha256 does not match"

# Each way the tree may be wrong, and what the refusal must say.
refused() {
	what=$1 said=$2
	if package; then
		fail "with $what, the source package was made"
	# CMake wraps the lines of an error.
	elif ! tr -s ' \n' '  ' <"$work/log" | grep -q -- "$said"; then
		fail "with $what, cpack did not say '$said':
$(cat "$work/log")"
	fi
	for left in "$build/$name" "$build/$name.sha256"; do
		[ ! -e "$left" ] || fail "with $what, ${left##*/} is left behind"
	done
}
rm "$tree/NEWS"
refused "NEWS missing" "git tracks files that the tree lacks: NEWS"
git -C "$tree" checkout -q NEWS && mv "$tree/.git" "$work/git"
refused "no git checkout" "is not one"
exit $failed
