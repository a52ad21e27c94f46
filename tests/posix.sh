#!/bin/sh
# Sets up what only a POSIX shell can, a standard descriptor closed or
# replaced, a pipe whose reader has gone, a file size limit, a system
# call that fails, then runs the command and exits with its status.
#
# usage: posix.sh how command...
#   stdin-closed         standard input closed
#   stdin-endless        standard input a pipe that never delivers and
#                        never ends
#   stdout-closed        standard output closed
#   stdout-full          standard output /dev/full
#   pipe-gone            standard output a pipe whose reader has gone;
#                        SIGPIPE as the caller left it, so by default a
#                        death by that signal, which a shell reports as 141
#   pipe-gone-ignored    the same with SIGPIPE ignored
#   file-limit           standard output a file that may grow no more; by
#                        default SIGXFSZ ends the writer (153)
#   file-limit-ignored   the same with SIGXFSZ ignored
#   close-fails          strace fails the close of standard output with EIO
#   terminal-write-fails standard output a terminal, on which strace fails
#                        the first write with EIO
#   one-write-file       standard output a file, which must be written
#   one-write-pipe       or a pipe, in one write(2); the output is passed on
set -u
how=$1
shift

# The words, quoted for a shell to read back.
quote() {
	for word do
		printf "'%s' " "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
	done
}

# LeakSanitizer cannot work under a tracer.
untraced_leaks() {
	ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
	export ASAN_OPTIONS
}

# Fails with EIO the first call of $1 on standard output. One run, its
# output into $2, finds which call it is, counted among every such call
# the process makes, an emulator's too; the next run fails just that one.
fail_first() {
	call=$1 probe=$2
	shift 2
	untraced_leaks
	strace -qq -o trace -e trace="$call" "$@" >"$probe" 2>/dev/null
	which=$(grep -n "^$call(1[,)]" trace | sed -n '1s/:.*//p')
	[ -n "$which" ] || { echo "posix.sh: no $call on standard output" >&2; exit 2; }
	exec strace -qq -o /dev/null -e trace="$call" \
		-e inject="$call":error=EIO:when="$which" "$@"
}

# Runs the command under strace and passes its output on; more than one
# write(2) to standard output is an error of its own.
one_write() {
	into=$1
	shift
	untraced_leaks
	if [ "$into" = file ]; then
		strace -qq -o trace -e trace=write "$@" >written
		echo $? >status
		cat written
	else
		{ strace -qq -o trace -e trace=write "$@"; echo $? >status; } | cat
	fi
	writes=$(grep -c '^write(1,' trace)
	[ "$writes" -eq 1 ] ||
		{ echo "posix.sh: $writes write(2) calls to standard output, expected 1" >&2; exit 2; }
	exit "$(cat status)"
}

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
file-limit | file-limit-ignored)
	# The file is full to the limit of 512 bytes, so that any write to
	# it fails, but standard error still takes a line. The shell's own
	# word on the signal goes to /dev/null.
	dd if=/dev/zero of=limited bs=512 count=1 2>/dev/null
	[ "$how" = file-limit-ignored ] && trap '' XFSZ
	{
		(ulimit -c 0 && ulimit -f 1 && exec "$@" >>limited 2>&4 4>&-)
		status=$?
	} 4>&2 2>/dev/null
	exit $status
	;;
close-fails) fail_first close /dev/null "$@" ;;
terminal-write-fails)
	# A terminal makes standard output line-buffered: each line leaves as
	# it is written, so a failed write leaves nothing for the close to
	# report. The terminal gets the output; the errors come back here.
	SHELL=/bin/sh script -qec "$(quote "$0" terminal-write "$@") 2>errors" \
		/dev/null </dev/null >/dev/null
	status=$?
	cat errors >&2
	exit $status
	;;
terminal-write) fail_first write /dev/tty "$@" ;;
one-write-file) one_write file "$@" ;;
one-write-pipe) one_write pipe "$@" ;;
*) echo "posix.sh: unknown $how" >&2; exit 2 ;;
esac
