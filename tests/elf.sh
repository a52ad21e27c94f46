#!/bin/sh
# Checks that a Linux executable is hardened: position-independent, with
# its relocations read-only after start-up and a stack that cannot run
# code. A static program must load nothing at start; a fortified one
# calls the checking printf. Each further word is a compiler option that
# the executable must record (GCC's -frecord-gcc-switches) as the last
# of its kind, so that a later option cannot undo it unnoticed.
#
# usage: elf.sh readelf program static|dynamic fortified|plain [option...]
set -u
readelf=$1 program=$2 linking=$3 fortify=$4
shift 4

header=$("$readelf" -hW "$program") || exit 1
segments=$("$readelf" -lW "$program") || exit 1
dynamic=$("$readelf" -dW "$program") || exit 1
symbols=$("$readelf" -sW "$program") || exit 1
failed=0
fail() { echo "$program: $*"; failed=1; }
has() { printf '%s\n' "$1" | grep -q -- "$2"; }

has "$header" 'Type:[[:space:]]*DYN' || fail "not position-independent"
has "$dynamic" '(FLAGS_1).*PIE' || fail "not marked as PIE"
has "$dynamic" '(FLAGS).*BIND_NOW' || fail "no BIND_NOW"
has "$segments" '^[[:space:]]*GNU_RELRO' || fail "no RELRO"
has "$segments" '^[[:space:]]*GNU_STACK.* RW ' || fail "stack not RW only"
if [ "$fortify" = fortified ]; then
	has "$symbols" ' __printf_chk\(@.*\)\{0,1\}$' || fail "output calls not fortified"
fi
if [ "$linking" = static ]; then
	has "$segments" '^[[:space:]]*INTERP' && fail "asks for a dynamic loader"
	has "$dynamic" '(NEEDED)' && fail "needs shared libraries"
fi

[ $# -eq 0 ] && exit $failed
# One option a line, in the order the compiler was given them.
switches=$("$readelf" -p .GCC.command.line "$program" 2>/dev/null |
	sed -n 's/^ *\[ *[0-9a-f]*\]  //p' | tr ' ' '\n')
[ -n "$switches" ] || fail "records no compiler options"
for option do
	case $option in
	-fstack-protector*) kind='^-f(no-)?stack-protector' ;;
	-fcf-protection*) kind='^-f(no-)?cf-protection' ;;
	-mbranch-protection=*) kind='^-mbranch-protection=' ;;
	*) kind="^$option\$" ;;
	esac
	last=$(printf '%s\n' "$switches" | grep -E -- "$kind" | tail -n 1)
	[ "$last" = "$option" ] || fail "not compiled with $option${last:+ (last: $last)}"
done
exit $failed
