#!/bin/sh
# Checks a Linux build's row of the machine table against where each
# fact comes from, never against the table itself: the Debian
# architecture against what dpkg-architecture says of the triple, and
# against the programs' ELF class, byte order, machine and float ABI;
# the C library's and GCC's runtime library's packages against the
# owners of the objects that the link maps show; static-pie against
# the linked C library's own files, rcrt1.o beside its libc.a; and in a
# static build, that the glibc linked in is built from the same source
# version as the machine's own libc6-dev, so that no stale copy of it
# is bundled. The archive's name, where the row gives one, against the
# tar.gz that README.md's "Get it" table offers; a leg of a Debian
# package alone gives none, as "-".
#
# usage: machine.sh triple archive readme debian libc libgcc static-pie(yes|no)
#                   static|dynamic readelf program... -- map...
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
triple=$1 archive=$2 readme=$3 debian=$4 libc=$5 libgcc=$6 static_pie=$7 linking=$8 readelf=$9
shift 9
failed=0
fail() { echo "$triple: $*"; failed=1; }

if [ "$archive" != - ]; then
	grep -qF "| \`tarvel-plinsk-VERSION-$archive.tar.gz\` |" "$readme" ||
		fail "the table's archive is tarvel-plinsk-VERSION-$archive.tar.gz, which README.md's \"Get it\" table does not offer"
fi

said=$(dpkg-architecture -t "$triple" -qDEB_HOST_ARCH 2>/dev/null)
[ "$said" = "$debian" ] || fail "Debian's architecture of the triple is '$said', the table's '$debian'"
arch() { dpkg-architecture -a "$debian" -q "DEB_HOST_ARCH_$1" 2>/dev/null; }
cpu=$(arch CPU) bits=$(arch BITS) endian=$(arch ENDIAN) abi=$(arch ABI)
# readelf's name of each processor that Debian names.
case $cpu in
amd64) machine="Advanced Micro Devices X86-64" ;;
i386) machine="Intel 80386" ;;
arm64) machine=AArch64 ;;
arm) machine=ARM ;;
riscv64) machine=RISC-V ;;
ppc64el) machine=PowerPC64 ;;
s390x) machine="IBM S/390" ;;
mips64el | mipsel) machine="MIPS R3000" ;;
*) fail "the test knows no ELF machine of Debian's processor '$cpu'"; machine="?" ;;
esac
case $abi in
eabihf) float="hard-float ABI" ;;
eabi) float="soft-float ABI" ;;
*) float="" ;;
esac
# Each program by itself, whatever its path holds: the arguments up to
# "--"; the maps are the rest.
while [ $# -gt 0 ] && [ "$1" != -- ]; do
	program=$1
	shift
	# What readelf warns of beyond the header, which a header made for
	# another class or byte order misplaces, is not what is checked here.
	header=$("$readelf" -hW "$program" 2>/dev/null) || exit 2
	field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }
	[ "$(field Class)" = "ELF$bits" ] || fail "${program##*/} is $(field Class), $debian is ELF$bits"
	case $(field Data) in
	*"$endian endian") ;;
	*) fail "${program##*/} is $(field Data), $debian is $endian endian" ;;
	esac
	[ "$(field Machine)" = "$machine" ] ||
		fail "${program##*/} is for $(field Machine), $debian for $machine"
	if [ -n "$float" ]; then
		case $(field Flags) in
		*"$float"*) ;;
		*) fail "${program##*/} has the flags '$(field Flags)', $debian the $float" ;;
		esac
	fi
done
shift

# Each object the link took, by its path: archives that gave members,
# and object files and archives loaded.
objects=$(for map do
	sed -n 's|^\(/[^ (]*\.a\)(.*)$|\1|p; s|^LOAD \(/.*\)$|\1|p' "$map"
done | sort -u)
[ -n "$objects" ] || { echo "the map files name nothing linked"; exit 2; }
owners() {
	pattern=$1 package=$2 what=$3
	files=$(printf '%s\n' "$objects" | grep -E "/($pattern)$")
	[ -n "$files" ] || { fail "the maps show no $what"; return; }
	for file in $files; do
		owner=$(dpkg-query -S "$(readlink -f "$file")" 2>/dev/null | sed 's/\(, \|: \).*//')
		[ "$owner" = "$package" ] || fail "$file is of '$owner', the table names $package"
	done
}
owners 'libc\.a|libc_nonshared\.a|[rS]?crt1\.o|crti\.o|crtn\.o' "$libc" "C library"
owners 'libgcc\.a|libgcc_eh\.a|crtbegin[ST]?\.o|crtend[S]?\.o' "$libgcc" "libgcc"

# The C library's own folder, where its crti.o is.
folder=$(printf '%s\n' "$objects" | sed -n 's|/crti\.o$||p' | head -n 1)
if [ -e "$folder/rcrt1.o" ] && [ -e "$folder/libc.a" ]; then has=yes; else has=no; fi
[ "$has" = "$static_pie" ] ||
	fail "static-pie is '$static_pie' in the table, and $folder has rcrt1.o and libc.a: $has"

if [ "$linking" = static ]; then
	archive=$(printf '%s\n' "$objects" | grep '/libc\.a$')
	dpkg=$(dirname "$0")/dpkg.sh
	owner=$("$dpkg" owner "$archive") &&
		native=$("$dpkg" glibc "libc6-dev:$(dpkg --print-architecture)") || exit 2
	if ! linked=$("$dpkg" glibc "$owner" 2>&1); then
		fail "its libc.a is of no glibc source: $linked"
	elif [ "$linked" != "$native" ]; then
		fail "its libc.a is of glibc $linked, the machine's own libc6-dev of glibc $native"
	fi
fi
exit $failed
