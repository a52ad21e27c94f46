#!/bin/sh
# Runs a test script against an input broken on purpose and checks that
# its own failure path marks failure: it must end with status 1, which
# a script gives for a check that failed (not 0, nor 2 for a set-up that
# failed), and print the message of that check.
#
# usage: fails.sh source  source.sh cmake cpack unpacked-package work-dir version
#          an unpacked source package whose SOURCE names no whole commit
#        fails.sh refusal refusal.sh cmake cpack source-dir work-dir dpkg-query tests-dir version
#          a "dpkg-query-none" that is the real dpkg-query, so that the
#          package it must refuse is made
set -u
kind=$1 script=$2 cmake=$3 cpack=$4 input=$5 work=$6
shift 6
rm -rf "$work" && mkdir -p "$work" || exit 2
case $kind in
source)
	version=$1 tree=$work/tree
	sed -n 's/^file [0-9]* [0-9a-f]* //p' "$input/SOURCE" | while read -r path; do
		mkdir -p "$(dirname "$tree/$path")" && cp -p "$input/$path" "$tree/$path" || exit 2
	done || exit 2
	sed '1s/^\(commit [0-9a-f]\{7\}\).*$/\1/' "$input/SOURCE" >"$tree/SOURCE" || exit 2
	set -- "$script" "$cmake" "$cpack" "$tree" "$work/run" "$version" package
	message="SOURCE does not begin with the commit and its time"
	;;
refusal)
	dpkg_query=$1 tests=$2 version=$3 fakes=$work/fakes
	mkdir "$fakes" && ln -s "$dpkg_query" "$fakes/dpkg-query-none" &&
		cp "$tests/dpkg-query-absent" "$fakes/" || exit 2
	set -- "$script" "$cmake" "$cpack" "$input" "$work/run" "$dpkg_query" "$fakes" "$version"
	message="$fakes/dpkg-query-none: CPack made a package"
	;;
*) echo "no such kind: $kind"; exit 2 ;;
esac
"$@" >"$work/log" 2>&1
status=$?
if [ $status -ne 1 ] || ! grep -qxF -- "$message" "$work/log"; then
	cat "$work/log"
	echo "${script##*/} ended with status $status; expected 1, with the line: $message"
	exit 1
fi
