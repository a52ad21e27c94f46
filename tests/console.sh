#!/bin/sh
# Runs a command in a real terminal, a detached tmux of 80 by 24, waits
# for it to end by itself and compares what the screen shows, history
# included, and its exit status with what is expected. Under wine the
# terminal stands in for the Windows console, which wine draws with
# escape sequences, so only the rendered screen can be compared.
#
# usage: console.sh work-dir expected-screen status short command...
#   short  a program of the command to run as a copy, from a folder of a
#          short path, where the command then runs: Windows starts no
#          program, and runs none in a folder, whose path is longer than
#          259 characters; or - for none
set -u
# The screen is read as tmux draws it in UTF-8, whatever the caller's
# locale.
export LC_ALL=C.UTF-8
work=$1 expected=$2 status=$3 short=$4
shift 4

rm -rf "$work" && mkdir -p "$work" || exit 2
# A socket's path holds at most 107 bytes, which a work directory may
# pass: the server's socket goes in a short folder of its own, named by
# the checkout, as the release's scratch folder is.
checkout=$(cd "$(dirname "$0")/.." && pwd -P | sha256sum | cut -c1-12) || exit 2
sockets=$(mktemp -d "/tmp/tarvel-plinsk.$checkout.XXXXXX") || exit 2
tmux() { env -u TMUX tmux -S "$sockets/tmux" "$@"; }
# Interrupted or not, the server and its socket go with the test.
trap 'tmux kill-server 2>/dev/null; rm -rf "$sockets"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
where=$PWD
if [ "$short" != - ]; then
	where=$sockets copy=$sockets/${short##*/}
	cp "$short" "$copy" || exit 2
	for word do
		[ "$word" = "$short" ] && word=$copy
		set -- "$@" "$word"
		shift
	done
fi

# The pane outlives the command, so its screen can still be read.
tmux -f /dev/null new-session -d -x 80 -y 24 -c "$where" \
	sh -c '"$@"; echo $? >"$0/status"; exec sleep 60' "$work" "$@" || exit 2

tries=0
until [ -s "$work/status" ]; do
	tries=$((tries + 1))
	[ $tries -le 200 ] || { echo "the command did not end within 20 s"; exit 1; }
	sleep 0.1
done

# tmux may still be drawing the last output: read until the screen is
# what is expected, or for a second at the most. Blank rows below the
# text are the screen's, not the program's.
tries=0
while :; do
	tmux capture-pane -p -S - |
		awk '{ row[NR] = $0 } $0 != "" { last = NR }
			END { for (i = 1; i <= last; i++) print row[i] }' >"$work/screen"
	cmp -s "$expected" "$work/screen" && break
	tries=$((tries + 1))
	[ $tries -le 10 ] || break
	sleep 0.1
done

failed=0
got=$(cat "$work/status")
if [ "$got" != "$status" ]; then
	echo "exit status $got, expected $status"
	failed=1
fi
if ! cmp -s "$expected" "$work/screen"; then
	echo "the screen differs; expected:"
	cat "$expected"
	echo "got:"
	cat "$work/screen"
	failed=1
fi
exit $failed
