#!/bin/sh
# Checks that a Linux executable is hardened as the README says:
# position-independent, with its relocations read-only after start-up
# and a stack that cannot run code; a static one loads nothing at start.
# GCC records its options (-frecord-gcc-switches): the stack protector
# and the control-flow protection of the machine must each be the last
# of its kind, so that a later option cannot undo them unnoticed. Where
# GCC optimises, every printf in main must be glibc's checking one at
# fortification level 3; in Debug and RelWithDebInfo builds the
# executable carries debug information. What differs between machines
# comes as the machine table gives it: where the checking printf's first
# argument goes (a register, as %edi or w0, or the stack) and the
# control-flow option, if the machine has one.
#
# usage: elf.sh readelf objdump program static|dynamic GNU|Clang build-type
#               fortify [control]
set -u
readelf=$1 objdump=$2 program=$3 linking=$4 compiler=$5 place=$7 control=${8:-}
# CMake takes a build type in any case.
type=$(printf '%s\n' "$6" | tr '[:upper:]' '[:lower:]')

header=$("$readelf" -hW "$program") || exit 1
sections=$("$readelf" -SW "$program") || exit 1
segments=$("$readelf" -lW "$program") || exit 1
dynamic=$("$readelf" -dW "$program") || exit 1
failed=0
fail() { echo "$program: $*"; failed=1; }
has() { printf '%s\n' "$1" | grep -q -- "$2"; }

has "$header" 'Type:[[:space:]]*DYN' || fail "not position-independent"
has "$dynamic" '(FLAGS_1).*PIE' || fail "not marked as PIE"
has "$dynamic" '(FLAGS).*BIND_NOW' || fail "no BIND_NOW"
has "$segments" '^[[:space:]]*GNU_RELRO' || fail "no RELRO"
has "$segments" '^[[:space:]]*GNU_STACK.* RW ' || fail "stack not RW only"
case $linking in
static)
	has "$segments" '^[[:space:]]*INTERP' && fail "asks for a dynamic loader"
	has "$dynamic" '(NEEDED)' && fail "needs shared libraries"
	;;
dynamic) has "$segments" '^[[:space:]]*INTERP' || fail "not linked dynamically" ;;
esac
case $type in
debug | relwithdebinfo)
	has "$sections" ' \.debug_info ' || fail "no debug information" ;;
esac
[ "$compiler" = GNU ] || exit $failed

# One option a line, in the order the compiler was given them.
switches=$("$readelf" -p .GCC.command.line "$program" 2>/dev/null |
	sed -n 's/^ *\[ *[0-9a-f]*\]  //p' | tr ' ' '\n')
[ -n "$switches" ] || fail "records no compiler options"
for option in -fstack-protector-strong $control; do
	# The whole family: -fno-stack-protector undoes -fstack-protector-strong.
	kind=$(printf '%s\n' "$option" | sed 's/^-f/-f(no-)?/; s/-strong$/(-[a-z]+)?$/; s/=.*/(=|$)/')
	last=$(printf '%s\n' "$switches" | grep -E -- "^$kind" | tail -n 1)
	[ "$last" = "$option" ] || fail "not compiled with $option${last:+ (last: $last)}"
done

[ "$type" = debug ] && exit $failed
# glibc's checking printf takes the fortification level less one first:
# the value put in the first argument's place before each call. On the
# stack, that is the last value pushed or the one at the stack's top.
levels=$("$objdump" -d --no-show-raw-insn --disassemble=main "$program" | awk -v place="$place" '
	BEGIN {
		if (place == "stack")
			load = "\t(pushl?[ \t]+\\$0x[0-9]+|movl[ \t]+\\$0x[0-9]+,\\(%esp\\))$"
		else if (place ~ /^%/)
			load = "\tmovl?[ \t]+\\$0x[0-9]+," place "$"
		else
			load = "\tmov[ \t]+" place ", #0x[0-9]+"
	}
	$0 ~ load { match($0, /[$#]0x[0-9]+/); flag = substr($0, RSTART + 3, RLENGTH - 3) }
	/\t(call|bl)[ \t]+[0-9a-f]+ <_*printf_chk(@plt)?>/ { print (flag == "" ? "unknown" : flag + 1); flag = "" }
	/\t(call|bl)[ \t]/ { flag = "" }')
[ -n "$levels" ] || fail "output calls not fortified"
for level in $levels; do
	[ "$level" = 3 ] || fail "a printf fortified at level $level, not 3"
done
exit $failed
