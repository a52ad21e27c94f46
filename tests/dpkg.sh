#!/bin/sh
# What dpkg says of the toolchain's Debian packages, read afresh for the
# tests of the notices and of the release, never from what the build
# made of it. A package of which several architectures can be installed
# is asked for as NAME:ARCH, as dpkg -S gives it, and named so where
# ARCH is not the machine's own. Prints the answer, or says why there
# is none and exits 2.
#
# usage: dpkg.sh owner FILE...    the one package that holds every FILE
#        dpkg.sh version PACKAGE  the Version line that the notices give
#                                 of a library in PACKAGE
#        dpkg.sh glibc PACKAGE    the version of the glibc source package
#                                 that PACKAGE was built from
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
what=$1
shift
case $what in
owner)
	packages=$(for file do readlink -f "$file"; done | sort -u | xargs dpkg-query -S 2>/dev/null |
		sed 's/\(, \|: \).*//' | sort -u)
	[ -n "$packages" ] && [ "$(printf '%s\n' "$packages" | wc -l)" -eq 1 ] ||
		{ echo "no one Debian package holds $*: '$(echo $packages)'" >&2; exit 2; }
	echo "$packages"
	;;
version)
	# A package installed for several architectures is listed once each.
	fields=$(dpkg-query -W -f='${Version}|${source:Package} ${source:Version}\n' "$1" | sed -n 1p) &&
		[ -n "$fields" ] || exit 2
	version=${fields%%|*}
	upstream=$(printf '%s\n' "$version" | sed 's/^[0-9]*://; s/-[^-]*$//')
	name=${1%:"$(dpkg --print-architecture)"}
	echo "Version: $upstream, from Debian's package $name $version, built from its source package ${fields#*|}"
	;;
glibc)
	source=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$1") || exit 2
	case $source in
	"glibc "*) echo "${source#glibc }" ;;
	*) echo "$1 is built from $source, not from glibc" >&2; exit 2 ;;
	esac
	;;
*) echo "dpkg.sh: no such question: $what" >&2; exit 2 ;;
esac
