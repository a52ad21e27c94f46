#!/bin/sh
# Checks the control fields of a Debian package as the README promises
# them, and that its programs, unpacked, print their exact bytes.
#
# usage: deb.sh package.deb version architecture expected-dir work-dir [emulator...]
set -u
deb=$1 version=$2 architecture=$3 expected=$4 work=$5
shift 5
failed=0
fail() { echo "$deb: $*"; failed=1; }

# name and value, one field a line, as dpkg-deb shows them
for pair in "Package=tarvel-plinsk" "Version=$version" "Architecture=$architecture" \
	"Section=utils" "Priority=optional" "Multi-Arch=foreign" "Depends=libc6 (>= 2.34)" \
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
for program in tarvel plinsk; do
	"$@" "$work/usr/bin/$program" >"$work/$program.out" </dev/null
	status=$?
	[ $status -eq 0 ] || fail "$program exits $status"
	cmp "$expected/$program.lf" "$work/$program.out" || fail "$program prints other bytes"
done
exit $failed
