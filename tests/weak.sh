#!/bin/sh
# Builds a program hardened as the build hardens it but for one option,
# weakened on purpose, and checks that the hardening test fails on it,
# saying what is missing: fortification at level 2 or none at all, the
# control-flow protection turned off, the stack protector turned off, a
# stack that can run code, relocations bound lazily; and a program that
# asks for a dynamic loader, or for shared libraries without one,
# checked as a static one must be, each in Release and RelWithDebInfo. Each
# weakening option comes after the hardened ones, which it undoes.
#
# usage: weak.sh c++-compiler readelf objdump source work-dir fortify [control]
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
compiler=$1 readelf=$2 objdump=$3 source=$4 work=$5 place=$6 control=${7:-}
rm -rf "$work" && mkdir -p "$work" || exit 2
failed=0 tried=0

# what is weakened | the options after the hardened ones | what elf.sh must say | linking
cases=$(cat <<EOF
fortify|-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2|a printf fortified at level 2, not 3
control|${control%%=*}=none|not compiled with $control (last: ${control%%=*}=none)
stack|-fno-stack-protector|not compiled with -fstack-protector-strong (last: -fno-stack-protector)
stack-explicit|-fstack-protector-explicit|not compiled with -fstack-protector-strong (last: -fstack-protector-explicit)
stack-plain|-fstack-protector|not compiled with -fstack-protector-strong (last: -fstack-protector)
unfortified|-U_FORTIFY_SOURCE|output calls not fortified
execstack|-Wl,-z,execstack|stack not RW only
lazy|-Wl,-z,lazy,-z,origin|no BIND_NOW
loader||asks for a dynamic loader|static
libraries|-Wl,--no-dynamic-linker|needs shared libraries|static
EOF
)
# The control case is the machine's that has the option alone.
[ -n "$control" ] || cases=$(printf '%s\n' "$cases" | grep -v '^control|')
while IFS='|' read -r name weaker said linking; do
	program=$work/$name tried=$((tried + 1))
	# shellcheck disable=SC2086
	"$compiler" -O2 -g -fPIE -fstack-protector-strong $control -frecord-gcc-switches \
		-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -pie -Wl,-z,relro,-z,now,-z,noexecstack $weaker \
		-o "$program" "$source" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 2; }
	# In either optimised type that CMake gives: the release legs build
	# RelWithDebInfo.
	for type in Release RelWithDebInfo; do
		if "$(dirname "$0")/elf.sh" "$readelf" "$objdump" "$program" "${linking:-dynamic}" GNU $type \
			"$place" >"$work/$name.said" 2>&1; then
			echo "the hardening test passed a $type program with $name weakened"
			failed=1
		elif ! grep -qF -- "$said" "$work/$name.said"; then
			echo "with $name weakened, the hardening test of a $type program did not say '$said':"
			cat "$work/$name.said"
			failed=1
		fi
	done
done <<EOF
$cases
EOF
# Every case ran: a loop that ends early has not tried the rest.
[ "$tried" = "$(printf '%s\n' "$cases" | grep -c .)" ] || { echo "$tried of the cases ran"; failed=1; }
exit $failed
