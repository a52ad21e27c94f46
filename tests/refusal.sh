#!/bin/sh
# Makes the notices impossible to write, in a build of the source of its
# own, each way that the toolchain's packages can fail to be read, and
# checks that CPack then refuses the package: it fails, says why, and
# leaves no archive and no checksum, not even those that a packaging
# before it made.
#
# usage: refusal.sh cmake cpack source-dir work-dir dpkg-query tests-dir version
#   tests-dir  holds the fakes of dpkg-query: dpkg-query-none, for which
#              no package holds any file, and dpkg-query-absent, for which
#              a package with no copyright file holds every file
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
cmake=$1 cpack=$2 source=$3 work=$4 dpkg_query=$5 tests=$6 version=$7
build=$work/build packages=$work/packages
failed=0
fail() { echo "$*"; failed=1; }
rm -rf "$work" && mkdir -p "$work" || exit 2

# Configures with DPKG_QUERY as given, builds and packages; CPack's
# output goes to $work/cpack.log.
package() {
	"$cmake" -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=OFF "-DDPKG_QUERY=$1" \
		>"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 2; }
	"$cmake" --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
	"$cpack" --config "$build/CPackConfig.cmake" -B "$packages" >"$work/cpack.log" 2>&1
}
# Every archive and checksum below the package directory, CPack's own
# copies as well.
made() { find "$packages" -name '*.tar.gz' -o -name '*.sha256'; }

# The real dpkg-query packages, so that what is left before each refusal
# is an archive and its checksum: a copy of what it made, put back
# before each.
package "$dpkg_query" || { cat "$work/cpack.log"; exit 2; }
[ -f "$packages/tarvel-plinsk-$version-Linux.tar.gz" ] &&
	[ -f "$packages/tarvel-plinsk-$version-Linux.tar.gz.sha256" ] ||
	{ echo "a packaging with dpkg-query made: $(made)"; exit 2; }
cp -R "$packages" "$work/made" || exit 2

missing="the notices of the code linked into the programs are missing"
absent=/usr/share/doc/tarvel-plinsk-absent/copyright
# what DPKG_QUERY is | what CPack must say
while IFS='|' read -r query reason; do
	package "$query"
	status=$?
	case=${query:-"no dpkg-query"}
	[ $status -ne 0 ] || fail "$case: CPack made a package"
	# CMake wraps the lines of an error.
	said=$(tr -s ' \n' '  ' <"$work/cpack.log")
	case $said in
	*"$missing: "*"$reason"*) ;;
	*) fail "$case: CPack does not say \"$missing: ... $reason\":"; cat "$work/cpack.log" ;;
	esac
	[ -z "$(made)" ] || fail "$case: CPack left $(made)"
	rm -rf "$packages" && cp -R "$work/made" "$packages" || exit 2
done <<END
|no dpkg-query to find the package of
$tests/dpkg-query-none|no Debian package holds
$tests/dpkg-query-absent|tarvel-plinsk-absent is built from tarvel-plinsk-absent 1.0-1, not from glibc
$tests/dpkg-query-absent|tarvel-plinsk-absent has no copyright file $absent
END
exit $failed
