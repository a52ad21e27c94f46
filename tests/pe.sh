#!/bin/sh
# Checks that a Windows executable is a 32-bit x86 console program that
# starts on a fresh Windows: it imports only KERNEL32.dll and the C
# runtime it was built for, and it has the flags that Microsoft's linker
# gives a console program: address randomisation, a non-executable data
# area and terminal-server awareness; it claims the oldest Windows it
# is for, as 6.1 for Windows 7, both as the system's version and the
# console's. A Universal CRT program must print through the UCRT's own
# formatted output, never through msvcrt.dll.
#
# usage: pe.sh objdump program.exe msvcrt|ucrt oldest-windows
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
objdump=$1 program=$2 crt=$3 oldest=$4

headers=$("$objdump" -p "$program") || exit 1
format=$("$objdump" -f "$program") || exit 1
failed=0
fail() { echo "$program: $*"; failed=1; }
has() { printf '%s\n' "$1" | grep -q -- "$2"; }

has "$format" 'architecture: i386,' || fail "not for i386"
has "$headers" '^Magic[[:space:]]*010b' || fail "not PE32"
has "$headers" '^Subsystem[[:space:]]*00000003' || fail "not a console program"
major=${oldest%.*} minor=${oldest#*.}
for field in MajorOSystemVersion:$major MinorOSystemVersion:$minor \
	MajorSubsystemVersion:$major MinorSubsystemVersion:$minor; do
	name=${field%:*} value=${field#*:}
	got=$(printf '%s\n' "$headers" | sed -n "s/^$name[[:space:]]*//p")
	[ "$got" = "$value" ] || fail "$name is $got, expected $value"
done
for flag in DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
	has "$headers" "^[[:space:]]*$flag\$" || fail "no $flag"
done

case $crt in
msvcrt) runtime='msvcrt.dll' ;;
ucrt) runtime='api-ms-win-crt-.*\.dll' ;;
*) echo "pe.sh: unknown runtime $crt" >&2; exit 2 ;;
esac
dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
printf '%s\n' "$dlls" | grep -qx "$runtime" || fail "does not import $runtime"
for dll in $dlls; do
	printf '%s\n' "$dll" | grep -qx "KERNEL32.dll\|$runtime" ||
		fail "imports $dll, which is not KERNEL32.dll or the $crt"
done
if [ "$crt" = ucrt ]; then
	stdio=$(printf '%s\n' "$headers" |
		sed -n '/DLL Name: api-ms-win-crt-stdio/,/^$/p')
	for entry in __stdio_common_vfprintf __acrt_iob_func; do
		has "$stdio" " $entry\$" || fail "does not import the UCRT's $entry"
	done
fi
exit $failed
