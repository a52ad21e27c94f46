#!/bin/sh
# Checks that a Linux executable is hardened: position-independent, with
# its relocations read-only after start-up, a stack that cannot run
# code, and fortified output calls. A static program must load nothing
# at start. Each further word names a compiler option that the debug
# information must show the program was compiled with.
#
# usage: elf.sh readelf program static|dynamic [option...]
set -u
readelf=$1 program=$2 linking=$3
shift 3

header=$("$readelf" -hW "$program") || exit 1
segments=$("$readelf" -lW "$program") || exit 1
dynamic=$("$readelf" -dW "$program") || exit 1
symbols=$("$readelf" -sW "$program") || exit 1
producer=$("$readelf" -wi "$program" | grep 'DW_AT_producer.*GNU C++') || producer=
failed=0
fail() { echo "$program: $*"; failed=1; }
has() { printf '%s\n' "$1" | grep -q -- "$2"; }

has "$header" 'Type:[[:space:]]*DYN' || fail "not position-independent"
has "$dynamic" '(FLAGS_1).*PIE' || fail "not marked as PIE"
has "$dynamic" '(FLAGS).*BIND_NOW' || fail "no BIND_NOW"
has "$segments" '^[[:space:]]*GNU_RELRO' || fail "no RELRO"
has "$segments" '^[[:space:]]*GNU_STACK.* RW ' || fail "stack not RW only"
has "$symbols" ' __printf_chk\(@.*\)\{0,1\}$' || fail "output calls not fortified"
if [ "$linking" = static ]; then
	has "$segments" '^[[:space:]]*INTERP' && fail "asks for a dynamic loader"
	has "$dynamic" '(NEEDED)' && fail "needs shared libraries"
fi
[ -n "$producer" ] || fail "no debug information that records the compiler options"
for option do
	has "$producer" " $option" || fail "not compiled with $option"
done
exit $failed
