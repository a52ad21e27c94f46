#!/bin/sh
# Runs a program the way one test case says and checks its standard
# output, standard error and exit status byte for byte.
#
# usage: run.sh [option...] -- command...
#   --output FILE    standard output must be exactly FILE (none: must be empty)
#   --status N       exit status must be N (default 0)
#   --error TEXT     standard error must be TEXT, whose backslash escapes
#                    are expanded (none: must be empty)
#   --args WORDS     shell words appended to the command as its arguments
#   --stdin closed|empty|endless     (default empty; endless is a pipe
#                                    that never delivers and never ends)
#   --stdout closed|full|brokenpipe  (default a file that is compared)
#   --env empty|VAR=VALUE            run with no environment, or with VAR set
set -u

output= status=0 error= args= stdin=empty stdout=file env=
while [ $# -gt 0 ]; do
	case $1 in
	--output) output=$2 ;;
	--status) status=$2 ;;
	--error) error=$2 ;;
	--args) args=$2 ;;
	--stdin) stdin=$2 ;;
	--stdout) stdout=$2 ;;
	--env) env=$2 ;;
	--) shift; break ;;
	*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
	esac
	shift 2
done
[ $# -gt 0 ] || { echo "run.sh: no command" >&2; exit 2; }
eval "set -- \"\$@\" $args"
case $env in
'') ;;
empty) set -- env -i "$@" ;;
*) set -- env "$env" "$@" ;;
esac

case $stdin in closed|empty|endless) ;; *) echo "run.sh: unknown --stdin $stdin" >&2; exit 2 ;; esac

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
[ -n "$output" ] || { output=$work/none; : >"$output"; }
printf '%b' "$error" >"$work/error"

start() {
	case $stdin in
	closed) "$@" <&- ;;
	empty) "$@" </dev/null ;;
	# A pipe that nothing ever writes to and that never reaches its end:
	# opened for reading and writing, it never blocks the open itself.
	endless) mkfifo "$work/in" && "$@" 0<>"$work/in" ;;
	esac
}

case $stdout in
file) start "$@" >"$work/out" 2>"$work/err"; echo $? >"$work/status" ;;
closed) start "$@" >&- 2>"$work/err"; echo $? >"$work/status" ;;
full) start "$@" >/dev/full 2>"$work/err"; echo $? >"$work/status" ;;
brokenpipe)
	# Wait until the reader has gone, so the program's first write
	# already finds the pipe broken; SIGPIPE stays ignored across exec.
	{
		trap '' PIPE
		while printf x; do :; done 2>/dev/null
		start "$@" 2>"$work/err"
		echo $? >"$work/status"
	} | : ;;
*) echo "run.sh: unknown --stdout $stdout" >&2; exit 2 ;;
esac

failed=0
got=$(cat "$work/status")
if [ "$got" != "$status" ]; then
	echo "exit status $got, expected $status"
	failed=1
fi
if [ "$stdout" = file ] && ! cmp -s "$output" "$work/out"; then
	echo "standard output differs; expected:"; od -c "$output"
	echo "got:"; od -c "$work/out"
	failed=1
fi
if ! cmp -s "$work/error" "$work/err"; then
	echo "standard error differs; expected:"; od -c "$work/error"
	echo "got:"; od -c "$work/err"
	failed=1
fi
exit $failed
