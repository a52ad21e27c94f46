#!/bin/sh
# Configures and builds the project afresh, as the README's first
# command does, with no options and none of the environment variables
# that stand in for them, and checks that a newcomer gets what the
# README promises: static-pie programs, optimised and fortified at
# level 3, with debug information; and a build that an edit of the
# machine table configures again. Where the machine table puts the
# checking printf's first argument goes on to elf.sh. In a copy of the
# source whose row gives a control-flow option that the compiler
# refuses, the configure stops, naming it; the row corrected, the same
# build folder configures, its probe asked again.
#
# usage: defaults.sh cmake c++-compiler source work-dir readelf objdump fortify
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
cmake=$1 compiler=$2 source=$3 work=$4 readelf=$5 objdump=$6 place=$7

rm -rf "$work" && mkdir -p "$work" || exit 2
build=$work/build
env -u CMAKE_BUILD_TYPE -u CMAKE_TOOLCHAIN_FILE -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
	CXX="$compiler" \
	"$cmake" -S "$source" -B "$build" -G Ninja >"$work/log" 2>&1 &&
	"$cmake" --build "$build" >>"$work/log" 2>&1 ||
	{ cat "$work/log"; exit 1; }
failed=0
LC_ALL=C ninja -C "$build" -t query build.ninja | grep -qxF "    | $source/cmake/machines.txt" ||
	{ echo "an edit of cmake/machines.txt would not configure the build again"; failed=1; }
for program in tarvel plinsk; do
	"$(dirname "$0")/elf.sh" "$readelf" "$objdump" "$build/$program" \
		static GNU RelWithDebInfo "$place" || failed=1
done

copy=$work/source
mkdir "$copy" && tar -C "$source" --exclude=./build --exclude=./dist -cf - . | tar -C "$copy" -xf - || exit 2
triple=$("$compiler" -dumpmachine)
# Sets the control column of the triple's row to $1.
control() {
	awk -v triple="$triple" -v option="$1" '$1 == triple { $6 = option } { print }' \
		"$source/cmake/machines.txt" >"$copy/cmake/machines.txt" || exit 2
	grep -q "^$triple .* $1 " "$copy/cmake/machines.txt" || { echo "no row of $triple to change"; exit 2; }
}
configure() {
	env -u CMAKE_BUILD_TYPE -u CMAKE_TOOLCHAIN_FILE -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
		CXX="$compiler" "$cmake" -S "$copy" -B "$work/refused" -G Ninja -DBUILD_TESTING=OFF >"$work/log" 2>&1
}
control -mnonesuch-protection
if configure; then
	echo "a control-flow option that the compiler refuses was configured"
	failed=1
else
	said=$(tr -s ' \n' '  ' <"$work/log")
	case $said in
	*"The compiler for $triple refuses the control-flow option -mnonesuch-protection that cmake/machines.txt gives it"*) ;;
	*) echo "a refused control-flow option stopped the configure, saying:"; cat "$work/log"; failed=1 ;;
	esac
fi
control "$(awk -v triple="$triple" '$1 == triple { print $6 }' "$source/cmake/machines.txt")"
configure || { echo "the corrected row did not configure:"; cat "$work/log"; failed=1; }
exit $failed
