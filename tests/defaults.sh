#!/bin/sh
# Configures and builds the project afresh, as the README's first
# command does, with no options and none of the environment variables
# that stand in for them, and checks that a newcomer gets what the
# README promises: static-pie programs, optimised and fortified at
# level 3, with debug information; and a build that an edit of the
# machine table configures again. Where the machine table puts the
# checking printf's first argument goes on to elf.sh.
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
exit $failed
