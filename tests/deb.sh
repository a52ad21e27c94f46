#!/bin/sh
# Checks the control fields of a Debian package as the README promises
# them, its copyright file, and that its programs, unpacked, print their
# exact bytes.
#
# usage: deb.sh package.deb version architecture expected-dir work-dir [emulator...]
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
deb=$1 version=$2 architecture=$3 expected=$4 work=$5
shift 5
failed=0
fail() { echo "$deb: $*"; failed=1; }

# What the programs need of each architecture, as dpkg-shlibdeps finds
# it: the C library, whose symbols of 2.34 they take; on 32-bit ARM
# also GCC's unwinder, which its exception tables name in any C++
# program.
case $architecture in
amd64 | arm64) depends="libc6 (>= 2.34)" ;;
armhf) depends="libc6 (>= 2.34), libgcc-s1 (>= 3.5)" ;;
*) fail "deb.sh holds no Depends of the architecture $architecture"; depends="?" ;;
esac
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

rm -rf "$work" && mkdir -p "$work" && dpkg-deb -x "$deb" "$work" || exit 2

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
