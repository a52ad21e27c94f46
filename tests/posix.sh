#!/bin/sh
# Sets up what only a POSIX shell can, a standard descriptor closed or
# replaced, a pipe whose reader has gone, a close(2) that fails, then
# runs the command and exits with its status.
#
# usage: posix.sh how command...
#   stdin-closed       standard input closed
#   stdin-endless      standard input a pipe that never delivers and
#                      never ends
#   stdout-closed      standard output closed
#   stdout-full        standard output /dev/full
#   pipe-gone          standard output a pipe whose reader has gone;
#                      SIGPIPE as the caller left it, so by default a
#                      death by that signal, which a shell reports as 141
#   pipe-gone-ignored  the same with SIGPIPE ignored
#   close-fails        strace fails the close of standard output with EIO
set -u
how=$1
shift

case $how in
stdin-closed) exec "$@" <&- ;;
# Opened for reading and writing, the pipe never blocks the open itself.
stdin-endless) rm -f endless && mkfifo endless && exec "$@" 0<>endless ;;
stdout-closed) exec "$@" >&- ;;
stdout-full) exec "$@" >/dev/full ;;
pipe-gone | pipe-gone-ignored)
	# The writer waits until the reader has gone, so the program's first
	# write already finds the pipe broken. Its status leaves through 3.
	status=$({
		{
			trap '' PIPE
			while printf x; do :; done 2>/dev/null
			[ "$how" = pipe-gone ] && trap - PIPE
			"$@"
			echo $? >&3
		} | :
	} 3>&1)
	exit "$status"
	;;
close-fails)
	# One run finds which close(2) is that of standard output, counted
	# among every close the process makes, an emulator's too; the next
	# run fails just that one. LeakSanitizer cannot work under a tracer.
	ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
	export ASAN_OPTIONS
	strace -qq -o trace -e trace=close "$@" >/dev/null 2>&1
	which=$(grep -n '^close(1)' trace | sed -n '1s/:.*//p')
	[ -n "$which" ] || { echo "posix.sh: no close of standard output" >&2; exit 2; }
	exec strace -qq -o /dev/null -e trace=close \
		-e inject=close:error=EIO:when="$which" "$@"
	;;
*) echo "posix.sh: unknown $how" >&2; exit 2 ;;
esac
