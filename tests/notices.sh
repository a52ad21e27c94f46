#!/bin/sh
# Checks that the notices file of a release archive names exactly the
# third-party libraries that the link put into the programs: read from
# the linker's map files, the archives that gave members and the object
# files loaded whole, each known here by its file name.
#
# usage: notices.sh notices-file map-file...
set -u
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
exit $failed
