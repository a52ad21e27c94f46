#!/bin/sh
# Checks the GNU C Library's notice in the notices of a static Linux
# archive, as its licence asks: the licence named, its text in full, and
# the Debian source package that the library linked in was built from,
# with the command that fetches it, read from dpkg. The
# relinking paragraph names the source package of these programs that a
# release really publishes, tarvel-plinsk-VERSION-Source.tar.gz, as the
# README's "Get it" table names it.
#
# usage: notices-glibc.sh notices-file package version readme
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
notices=$1 package=$2 project_version=$3 readme=$4
failed=0
fail() { echo "${notices##*/}: $*"; failed=1; }

[ -s "$notices" ] || { echo "$notices is missing or empty"; exit 2; }
version=$("$(dirname "$0")/dpkg.sh" glibc "$package") || exit 2

grep -qxF "Licence: GNU Lesser General Public License, version 2.1 or later" "$notices" ||
	fail "does not name the GNU C Library's licence, the LGPL 2.1 or later"
# The licence's text, whole: each file as one line.
oneline() { tr '\n' '\001' <"$1"; }
oneline "$notices" | grep -qF "$(oneline /usr/share/common-licenses/LGPL-2.1)" ||
	fail "does not hold the text of the LGPL 2.1"
grep -qF "built from Debian's source package glibc $version, which" "$notices" ||
	fail "does not name the source package glibc $version"
requests=$(grep -o '"apt-get source [^"]*"' "$notices")
[ "$requests" = "\"apt-get source glibc=$version\"" ] ||
	fail "fetches the source with '$requests', expected \"apt-get source glibc=$version\""
published=tarvel-plinsk-VERSION-Source.tar.gz
sed -n '/^## Get it$/,/^## /p' "$readme" | grep -qF "| \`$published\` | the source" ||
	fail "names the source package that $readme's \"Get it\" table does not: $published"
relinking=$(awk '/^- Relinking:/ { inside = 1 } inside && /^$/ { exit } inside' "$notices" |
	grep -o 'tarvel-plinsk[^ ,]*')
[ "$relinking" = "tarvel-plinsk-$project_version-Source.tar.gz" ] ||
	fail "offers '$relinking' for relinking, expected tarvel-plinsk-$project_version-Source.tar.gz"
exit $failed
