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
# as %edi, w0 or r0, or the stack. Tool output is read in the C locale.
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
# the value put in the first argument's place before each call of it.
# On the stack, that is the last value pushed or the one at the stack's
# top. A call is found by the function it reaches, never by its
# instruction's name or operands: the symbol objdump names as its
# target, a PLT stub's by the function the stub is for (as name@plt or
# ppc64's NNNN.plt_call.name), or a register loaded from the GOT slot of
# a function, as readelf -A lists the slots where the ABI calls so. The
# symbol tables say which names are functions. Where the machine has
# delay slots, the instruction after a call runs before it.
case $machine in
"MIPS R3000" | Sparc | "Sparc v9" | "Renesas / SuperH SH") delay=1 ;;
*) delay=0 ;;
esac
functions=$(LC_ALL=C "$readelf" -sW "$program" |
	awk '$4 == "FUNC" || $4 == "IFUNC" { sub(/ \([0-9]+\)$/, ""); name = $NF; sub(/@.*/, "", name); print name }' |
	LC_ALL=C sort -u)
# "ACCESS NAME" of each global GOT slot, ACCESS as an operand reads it.
slots=$(LC_ALL=C "$readelf" -AW "$program" 2>/dev/null |
	awk '/^ *Global entries:/ { global = 1; next } /^ *$/ { global = 0 }
		global && $2 ~ /^-?[0-9]+\(/ { print $2, $NF }')
levels=$({ printf '%s\n' "$functions" | sed 's/^/function /'; printf '%s\n' "$slots" | sed 's/^/slot /';
	echo disassembly; LC_ALL=C "$objdump" -d --no-show-raw-insn --disassemble=main "$program"; } |
	awk -v place="$place" -v delay="$delay" '
	function number(text, digits, n, i) {
		sub(/^[$#]/, "", text)
		if (text !~ /^0x/)
			return text + 0
		digits = "0123456789abcdef"
		for (i = 3; i <= length(text); i++)
			n = n * 16 + index(digits, substr(text, i, 1)) - 1
		return n
	}
	# The function a symbol as objdump names it stands for.
	function function_of(name) {
		sub(/^[0-9a-f]+\.plt_call\./, "", name)
		sub(/[+-]0x[0-9a-f]+$/, "", name)
		sub(/@.*$/, "", name)
		return name
	}
	!reading && $1 == "function" { is_function[$2] = 1; next }
	!reading && $1 == "slot" { slot[$2] = $3; next }
	!reading && $1 == "disassembly" { reading = 1; next }
	!/^ *[0-9a-f]+:\t/ { next }
	{
		line = $0
		sub(/^ *[0-9a-f]+:\t/, "", line)
		# A comment after the operands: "# " (x86), "@" (ARM), "//".
		sub(/[ \t]+(#[ \t]|@|\/\/).*$/, "", line)
		mnemonic = line
		sub(/[ \t].*$/, "", mnemonic)
		operands = line
		sub(/^[^ \t]+[ \t]*/, "", operands)
		count = split(operands, operand, /, */)
		immediate = "^[$#]?(0x[0-9a-f]+|[0-9]+)$"
		# The function this instruction reaches, if any.
		called = ""
		if (match(line, /<[^>]*>/)) {
			name = function_of(substr(line, RSTART + 1, RLENGTH - 2))
			if (name != "main" && name in is_function)
				called = name
		}
		# A call through a register that holds a function.
		if (count == 1 && operand[1] in holds)
			called = holds[operand[1]]
		# A load from a function'"'"'s GOT slot puts it in its first operand.
		for (i = 2; i <= count; i++)
			if (operand[i] in slot)
				holds[operand[1]] = slot[operand[i]]
	}
	# The flag is what a move of an immediate puts there (mov, MIPS and
	# Power li, s390 lhi and lghi), or a push; a compare or a test writes
	# nothing.
	place == "stack" && mnemonic ~ /^push/ && count == 1 && operand[1] ~ immediate { flag = number(operand[1]) }
	mnemonic ~ /^(mov|li$|lg?hi$)/ && count == 2 {
		# The destination is the last operand in AT&T syntax (x86), the
		# first in the others.
		target = place == "stack" ? "^(\\(%esp\\)|\\[sp\\])$" : "^" place "$"
		if (operand[1] ~ target && operand[2] ~ immediate)
			flag = number(operand[2])
		else if (operand[2] ~ target && operand[1] ~ immediate)
			flag = number(operand[1])
	}
	# The call whose delay slot this instruction is.
	pending {
		print (flag == "" ? "unknown" : flag + 1)
		flag = pending = ""
	}
	clearing { flag = clearing = "" }
	# A call of another function, its one operand the function, may
	# change the register or the stack after its delay slot. A function
	# among two operands may be a page address, as AArch64'"'"'s adrp gives
	# it.
	called != "" && called !~ /^_*printf_chk$/ && count == 1 {
		if (delay)
			clearing = 1
		else
			flag = ""
	}
	called !~ /^_*printf_chk$/ { next }
	delay { pending = 1; next }
	{
		print (flag == "" ? "unknown" : flag + 1)
		flag = ""
	}')
[ -n "$levels" ] || fail "output calls not fortified"
for level in $levels; do
	[ "$level" = 3 ] || fail "a printf fortified at level $level, not 3"
done
exit $failed
