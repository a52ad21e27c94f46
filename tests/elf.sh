#!/bin/sh
# Checks that a Linux executable is hardened as the README says:
# position-independent, with its relocations read-only after start-up
# and a stack that cannot run code; a static one loads nothing at start.
# GCC records its options (-frecord-gcc-switches): the stack protector
# and the control-flow protection of the machine must each be the last
# of its kind, so that a later option cannot undo them unnoticed. The
# control-flow option of each processor is written here, by the machine
# its header names, never taken from the build's table. Where GCC
# optimises, every printf in main must be glibc's checking one at
# fortification level 3; in Debug and RelWithDebInfo builds the
# executable carries debug information. Where the checking printf's
# first argument goes comes as the machine table gives it: a register,
# as %edi, w0 or r0, or the stack.
#
# usage: elf.sh readelf objdump program static|dynamic GNU|Clang build-type fortify
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
readelf=$1 objdump=$2 program=$3 linking=$4 compiler=$5 place=$7
# CMake takes a build type in any case.
type=$(printf '%s\n' "$6" | tr A-Z a-z)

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

# The control-flow option of each processor whose GCC has one: x86's
# CET and ARM's pointer authentication and branch targets.
machine=$(printf '%s\n' "$header" | sed -n 's/^ *Machine: *//p')
case $machine in
"Advanced Micro Devices X86-64" | "Intel 80386") control=-fcf-protection=full ;;
AArch64) control=-mbranch-protection=standard ;;
ARM | RISC-V | PowerPC64 | "IBM S/390" | "MIPS R3000") control="" ;;
*) fail "the hardening test knows no control-flow option of the machine '$machine'"; control="" ;;
esac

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
# The forms are objdump's of any processor: an instruction, its
# operands split at commas, a comment after them (x86's "# ", ARM's "@"
# and "//"); an immediate written $0x2, #0x2, #2 or 2; a call is any
# instruction whose one operand is a function other than main, as
# call, bl and blx give it.
levels=$("$objdump" -d --no-show-raw-insn --disassemble=main "$program" | awk -v place="$place" '
	function number(text, digits, n, i) {
		sub(/^[$#]/, "", text)
		if (text !~ /^0x/)
			return text + 0
		digits = "0123456789abcdef"
		for (i = 3; i <= length(text); i++)
			n = n * 16 + index(digits, substr(text, i, 1)) - 1
		return n
	}
	!/^ *[0-9a-f]+:\t/ { next }
	{
		line = $0
		sub(/^ *[0-9a-f]+:\t/, "", line)
		sub(/[ \t]+(#[ \t]|@|\/\/).*$/, "", line)
		mnemonic = line
		sub(/[ \t].*$/, "", mnemonic)
		operands = line
		sub(/^[^ \t]+[ \t]*/, "", operands)
		count = split(operands, operand, /, */)
		immediate = "^[$#]?(0x[0-9a-f]+|[0-9]+)$"
	}
	count == 1 && operand[1] ~ /^[0-9a-f]+ <[^>]*>$/ && operand[1] !~ /<main[+>]/ {
		if (operand[1] ~ /<_*printf_chk(@plt)?>$/)
			print (flag == "" ? "unknown" : flag + 1)
		flag = ""
		next
	}
	place == "stack" && mnemonic ~ /^push/ && count == 1 && operand[1] ~ immediate { flag = number(operand[1]) }
	mnemonic !~ /^(mov|li$)/ || count != 2 { next }
	# The destination is the last operand in AT&T syntax (x86), the first
	# in the others.
	{
		target = place == "stack" ? "^(\\(%esp\\)|\\[sp\\])$" : "^" place "$"
		if (operand[1] ~ target && operand[2] ~ immediate)
			flag = number(operand[2])
		else if (operand[2] ~ target && operand[1] ~ immediate)
			flag = number(operand[1])
	}')
[ -n "$levels" ] || fail "output calls not fortified"
for level in $levels; do
	[ "$level" = 3 ] || fail "a printf fortified at level $level, not 3"
done
exit $failed
