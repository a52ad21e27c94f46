#!/bin/sh
# Checks that the notices file of a release archive names exactly the
# third-party libraries that the link put into the programs: read from
# the linker's map files, the archives that gave members and the object
# files loaded whole, each known here by its file name. Where GCC's
# runtime library is linked, its Version and Licence lines are read back
# against the Debian package that holds the libgcc.a of the maps: its
# version from dpkg-query, and the licence that its copyright file gives
# libgcc.
#
# usage: notices.sh notices-file map-file...
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
notices=$1
shift
failed=0

# The library of each file of the toolchain that a link may take code
# from; the programs' own objects are named relative to the build.
library_of() {
	case $1 in
	libc.a* | libm.a* | libm-*.a* | libmvec.a* | rcrt1.o | crt1.o | Scrt1.o | crti.o | crtn.o)
		echo "GNU C Library" ;;
	libgcc.a* | libgcc_eh.a* | crtbegin*.o | crtend*.o)
		echo "GCC runtime library (libgcc)" ;;
	libstdc++.a* | libsupc++.a*)
		echo "GNU C++ library (libstdc++)" ;;
	libmingw32.a* | libmingwex.a* | libmsvcrt.a* | libucrt*.a* | libapi-ms-win-*.a* | \
		libkernel32.a* | libmoldname.a* | crt2.o)
		echo "mingw-w64 runtime" ;;
	*) echo "unknown: $1" ;;
	esac
}

# Each archive member the link took, as archive(member), and each
# object file it loaded, by file name.
linked=$(for map do
	sed -n 's|^/[^ (]*/\([^/ (]*\.a\)(\([^)]*\))$|\1(\2)|p' "$map"
	sed -n 's|^LOAD /.*/\([^/]*\.o\)$|\1|p' "$map"
done | sort -u | while read -r file; do library_of "$file"; done | sort -u)
[ -n "$linked" ] || { echo "the map files name nothing linked"; exit 2; }
named=$(tr -d '\r' <"$notices" | sed -n 's/^Library: //p' | sort)

printf '%s\n' "$linked" | grep '^unknown: ' | while read -r _ file; do
	echo "linked from $file, whose library this test does not know"
done | grep . && failed=1
printf '%s\n' "$linked" | grep -v '^unknown: ' | while read -r library; do
	printf '%s\n' "$named" | grep -qxF "$library" ||
		echo "$library is linked in, and ${notices##*/} has no notice of it"
done | grep . && failed=1
printf '%s\n' "$named" | while read -r library; do
	printf '%s\n' "$linked" | grep -qxF "$library" ||
		echo "${notices##*/} names $library, which is not linked in"
done | grep . && failed=1
[ "$(printf '%s\n' "$named" | uniq -d)" = "" ] || { echo "a library is named twice"; failed=1; }

# GCC's runtime library: the head of its section, each line with the
# lines indented below it joined to it, against its package.
libgcc=$(for map do sed -n 's|^\(/[^ (]*/libgcc\.a\)(.*$|\1|p' "$map"; done | sort -u)
if [ -z "$libgcc" ]; then
	if printf '%s\n' "$named" | grep -qxF "GCC runtime library (libgcc)"; then
		echo "${notices##*/} names libgcc, and the maps show no libgcc.a to read its notice against"
		failed=1
	fi
else
	head=$(tr -d '\r' <"$notices" | awk '$0 == "Library: GCC runtime library (libgcc)" { inside = 1 }
		inside && /^$/ { exit }
		inside { if (/^  /) { sub(/^ +/, " "); line = line $0 } else { if (line != "") print line; line = $0 } }
		END { if (line != "") print line }')
	dpkg=$(dirname "$0")/dpkg.sh
	# shellcheck disable=SC2086
	package=$("$dpkg" owner $libgcc) && line=$("$dpkg" version "$package") || exit 2
	printf '%s\n' "$head" | grep -qxF "$line" ||
		{ echo "libgcc's notice does not say '$line':"; printf '%s\n' "$head"; failed=1; }
	# The copyright file gives the runtime libraries' licence in one
	# sentence, libgcc first among them.
	copyright=/usr/share/doc/${package%%:*}/copyright
	licence=$(tr -s ' \n' '  ' <"$copyright" | sed -n 's/.*The following runtime libraries are licensed under the terms of the GNU General Public License (v\([0-9][0-9]*\) or later) with version \([0-9.]*[0-9]\) of the GCC Runtime Library Exception (included in this file): - libgcc (.*/Licence: GNU General Public License, version \1 or later, with the GCC Runtime Library Exception, version \2/p')
	[ -n "$licence" ] || { echo "$copyright gives libgcc no licence that this test reads"; exit 2; }
	printf '%s\n' "$head" | grep -qxF "$licence" ||
		{ echo "libgcc's notice does not say '$licence', as $copyright has it:"; printf '%s\n' "$head"; failed=1; }
fi
exit $failed
