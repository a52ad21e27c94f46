#!/bin/sh
# Measures what one run of each program costs, beside /bin/true and
# /usr/bin/printf writing the same text, and prints a Markdown table with
# each figure's ratio to /bin/true. Every run has an empty environment,
# since the C library's start-up work grows with it.
#
# usage: bench/run.sh [build directory]    (default build/default)
# needs: valgrind, strace, GNU time
set -eu
build=${1:-build/default}

# A missing tool would give an empty figure, never a failure of its own.
die() { echo "bench/run.sh: $*" >&2; exit 1; }
need() { command -v "$1" || die "needs $1"; }
need cmake >/dev/null
valgrind=$(need valgrind)
strace=$(need strace)
/usr/bin/time -f %M true >/dev/null 2>&1 || die "needs GNU time as /usr/bin/time"
[ -f "$build/CMakeCache.txt" ] || die "$build is no build directory"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs as they are installed: stripped. Installed as the one
# component that the project has, the list of what is installed goes to
# install_manifest_Unspecified.txt, and install_manifest.txt, which
# names what the user installed, is left as it was.
cmake --install "$build" --prefix "$work/install" --strip --component Unspecified >/dev/null
bin=$work/install/bin

# Instructions retired in the program itself, counted exactly.
instructions() {
	env -i "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$@" \
		2>&1 >/dev/null | sed -n 's/^==[0-9]*== Collected : //p'
}

# The trace of one run with standard output to a file, or to a pipe.
trace() {
	case $1 in
	file) shift; env -i "$strace" -qq -o "$work/trace" "$@" >"$work/out" ;;
	pipe) shift; env -i "$strace" -qq -o "$work/trace" "$@" | cat >/dev/null ;;
	esac
}

# Peak resident memory in KiB.
memory() {
	env -i /usr/bin/time -f %M -o "$work/memory" "$@" >/dev/null
	cat "$work/memory"
}

measure() {
	name=$1
	shift
	ir=$(instructions "$@")
	trace file "$@"
	calls=$(wc -l <"$work/trace")
	file_writes=$(grep -c '^write(' "$work/trace" || :)
	trace pipe "$@"
	pipe_writes=$(grep -c '^write(' "$work/trace" || :)
	rss=$(memory "$@")
	size=$(wc -c <"$1")
	for figure in "$ir" "$calls" "$file_writes" "$pipe_writes" "$rss" "$size"; do
		case $figure in
		'' | *[!0-9]*) die "$name: no figure where one was expected (got '$figure')" ;;
		esac
	done
	echo "$name $ir $calls $file_writes $pipe_writes $rss $size"
}

{
	measure /bin/true /bin/true
	measure tarvel "$bin/tarvel"
	measure plinsk "$bin/plinsk"
	measure "printf, tarvel's text" /usr/bin/printf 'The value of the index is %d\n' 13 27 10
	measure "printf, plinsk's text" /usr/bin/printf \
		'This is a line of text to output.\nAnd this is another line of text.\n\nThis is a third line.\n'
} >"$work/figures"

awk '
function cell(value, base) {
	return base ? sprintf("%s (%.2f)", value, value / base) : value
}
BEGIN {
	print "| program | instructions | system calls | write(2), file | write(2), pipe | peak memory, KiB | file size, bytes |"
	print "|---|---|---|---|---|---|---|"
}
{
	n = NF - 6
	name = $1
	for (i = 2; i <= n; i++)
		name = name " " $i
	if (NR == 1)
		for (i = 1; i <= 6; i++)
			base[i] = $(n + i)
	line = "| " name
	for (i = 1; i <= 6; i++)
		line = line " | " cell($(n + i), base[i])
	print line " |"
}' "$work/figures"
