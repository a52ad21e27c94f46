#!/bin/sh
# Checks the control fields of a Debian package as the README promises
# them, its copyright file, and that its programs, unpacked, print their
# exact bytes. The Depends field expected is what the programs
# themselves ask of the system: each library they name as NEEDED, by
# its Debian package, at least at the newest symbol version they take
# of it, as dpkg-shlibdeps finds it from the libraries' symbols files.
#
# usage: deb.sh package.deb version architecture expected-dir work-dir readelf [emulator...]
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
deb=$1 version=$2 architecture=$3 expected=$4 work=$5 readelf=$6
shift 6
failed=0
fail() { echo "$deb: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" && dpkg-deb -x "$deb" "$work" || exit 2

# The package of a library, by Debian's naming of a shared library's
# package (libgcc_s.so.1 in libgcc-s1), but for the libraries that a
# row here names: glibc's, which are all in libc6.
package_of() {
	while read -r library package; do
		[ "$library" != "$1" ] || { echo "$package"; return; }
	done <<'END'
libm.so.6 libc6
libpthread.so.0 libc6
libdl.so.2 libc6
END
	printf '%s\n' "$1" | sed 's/_/-/g; s/\.so\./ /; s/\([0-9]\) /\1-/; s/ //'
}
# "library version" for each NEEDED library of the programs and each
# version of it that they take, then one "package (>= newest)" a
# library, sorted as dpkg-shlibdeps sorts them.
depends=$(for program in tarvel plinsk; do
	LC_ALL=C "$readelf" -dW "$work/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1 -/p'
	LC_ALL=C "$readelf" -VW "$work/usr/bin/$program" | awk '
		/File: / { for (i = 1; i < NF; i++) if ($i == "File:") file = $(i + 1) }
		/Name: / && file != "" { for (i = 1; i < NF; i++) if ($i == "Name:") name = $(i + 1)
			sub(/^[A-Z_]*_/, "", name); if (name ~ /^[0-9.]+$/) print file, name }
		/^Version (symbols|definition)/ { file = "" }'
done | LC_ALL=C sort -u | awk '
	{ if (!($1 in newest)) newest[$1] = "-"; if ($2 != "-") versions[$1] = versions[$1] " " $2 }
	END { for (library in newest) print library versions[library] }' |
	while read -r library versions; do
		newest=$(printf '%s\n' "$versions" | tr ' ' '\n' | LC_ALL=C sort -V | tail -n 1)
		echo "$(package_of "$library")${newest:+ (>= $newest)}"
	done | LC_ALL=C sort | paste -sd, - | sed 's/,/, /g')
[ -n "$depends" ] || fail "its programs need no shared library, and a package's do"
# name and value, one field a line, as dpkg-deb shows them
for pair in "Package=tarvel-plinsk" "Version=$version" "Architecture=$architecture" \
	"Section=utils" "Priority=optional" "Multi-Arch=foreign" "Depends=$depends" \
	"Maintainer=tarvel and plinsk maintainers <maintainers@tarvel-plinsk.invalid>"; do
	name=${pair%%=*} value=${pair#*=}
	got=$(dpkg-deb -f "$deb" "$name")
	[ "$got" = "$value" ] || fail "$name is '$got', expected '$value'"
done
description=$(dpkg-deb -f "$deb" Description)
summary=$(printf '%s\n' "$description" | sed -n 1p)
[ "$summary" = "Two small console programs that print a few fixed lines" ] ||
	fail "the description begins '$summary'"
[ "$(printf '%s\n' "$description" | sed -n '2,$p' | grep -c '^ ')" -ge 2 ] ||
	fail "the description has no long part"

# The copyright file, in Debian's format, with the Expat licence's text.
cat >"$work.copyright" <<'END'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tarvel-plinsk

Files: *
Copyright: 2026 The tarvel and plinsk authors
License: Expat
 Permission is hereby granted, free of charge, to any person obtaining a copy
 of this software and associated documentation files (the "Software"), to deal
 in the Software without restriction, including without limitation the rights
 to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
 copies of the Software, and to permit persons to whom the Software is
 furnished to do so, subject to the following conditions:
 .
 The above copyright notice and this permission notice shall be included in all
 copies or substantial portions of the Software.
 .
 THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
 LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
 OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
 SOFTWARE.
END
cmp "$work.copyright" "$work/usr/share/doc/tarvel-plinsk/copyright" ||
	fail "the copyright file is not the Expat licence's, as written in deb.sh"
for program in tarvel plinsk; do
	"$@" "$work/usr/bin/$program" >"$work/$program.out" </dev/null
	status=$?
	[ $status -eq 0 ] || fail "$program exits $status"
	cmp "$expected/$program.lf" "$work/$program.out" || fail "$program prints other bytes"
done
exit $failed
