#!/bin/sh
# Checks that a Windows executable is a 32-bit x86 console program that
# starts on a fresh Windows: it imports only DLLs that ship with the
# system, and it allows address randomisation and a non-executable data
# area.
#
# usage: pe.sh objdump program.exe
set -u
objdump=$1 program=$2

headers=$("$objdump" -p "$program") || exit 1
format=$("$objdump" -f "$program") || exit 1
failed=0
fail() { echo "$program: $*"; failed=1; }
has() { printf '%s\n' "$1" | grep -q -- "$2"; }

has "$format" 'architecture: i386,' || fail "not for i386"
has "$headers" '^Magic[[:space:]]*010b' || fail "not PE32"
has "$headers" '^Subsystem[[:space:]]*00000003' || fail "not a console program"
for flag in DYNAMIC_BASE NX_COMPAT; do
	has "$headers" "^[[:space:]]*$flag\$" || fail "no $flag"
done

dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || fail "imports nothing"
for dll in $dlls; do
	case $dll in
	KERNEL32.dll|msvcrt.dll|api-ms-win-crt-*.dll) ;;
	*) fail "imports $dll, which Windows does not ship" ;;
	esac
done
exit $failed
