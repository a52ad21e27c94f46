#!/bin/sh
# Runs a test script on its inputs broken on purpose, one way at a time,
# and checks that each of its failure paths marks failure by itself: the
# unbroken inputs must pass, saying nothing, and each row's inputs must
# end the script with status 1, which a script gives for a check that
# failed (not 0, nor 2 for a set-up that failed), and with exactly the
# row's output. A check that failed beside the row's would add its own
# message, so the status is that check's alone. A row whose change
# leaves the inputs as they were, or whose output would match lines
# that no check says, proves nothing and fails.
#
# usage: fails.sh table script work-dir args...
#   table   rows of "script | change | output | reason", split at " | ":
#           the change, a command run in a copy of the inputs' folder;
#           the output, all that the script prints, as a pattern of sh's
#           case, \n standing for a line end
#   script  the test script, whose name selects the rows and the set-up
#           below; what follows is what that set-up takes
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
table=$1 script=$2 work=$3
shift 3
name=${script##*/}
inputs=$work/inputs
rm -rf "$work" && mkdir -p "$inputs" || exit 2

# Each set-up fills $inputs and defines run DIR, which runs the script
# on the inputs copied into DIR.
case $name in
notices.sh)
	# usage: notices.sh
	# A map of two objects of the C library, and its notice.
	printf '%s\n' '/usr/lib/x86_64-linux-gnu/libc.a(printf.o)' \
		'LOAD /usr/lib/x86_64-linux-gnu/crt1.o' >"$inputs/tarvel.map" &&
		echo "Library: GNU C Library" >"$inputs/NOTICES" || exit 2
	run() { sh "$script" "$1/NOTICES" "$1/tarvel.map"; }
	;;
notices-glibc.sh)
	# usage: notices-glibc.sh notices-file package version readme
	notices=$1 package=$2 version=$3
	cp "$notices" "$4" "$inputs/" || exit 2
	notices=${notices##*/}
	run() { sh "$script" "$1/$notices" "$package" "$version" "$1/README.md"; }
	;;
notices-mingw.sh)
	# usage: notices-mingw.sh notices-file runtime table copyright objdump ar map-file...
	# The maps too, each as its own name ending in .map; the copyright
	# file is read where it is, or from a copy named copyright that a
	# change makes.
	notices=$1 runtime=$2 objects=$3 copyright=$4 objdump=$5 ar=$6
	shift 6
	cp "$notices" "$objects" "$@" "$inputs/" || exit 2
	notices=${notices##*/} objects=${objects##*/}
	run() {
		read_from=$copyright
		[ ! -e "$1/copyright" ] || read_from=$1/copyright
		sh "$script" "$1/$notices" "$runtime" "$1/$objects" "$read_from" "$objdump" "$ar" "$1"/*.map
	}
	;;
console.sh)
	# usage: console.sh
	# A program that writes one line and exits 0, and its screen.
	printf '#!/bin/sh\necho "a fake program"\nexit 0\n' >"$inputs/program" &&
		chmod +x "$inputs/program" && echo "a fake program" >"$inputs/screen" || exit 2
	run() { sh "$script" "$1/work" "$1/screen" 0 - "$1/program"; }
	;;
zip.py)
	# usage: zip.py python package.zip version runtime expected-directory told...
	#   told  what a Windows user is told: the status, the message and the
	#         Windows version, as the check itself takes them
	python=$1 zip=${2##*/} version=$3 runtime=$4 expected=$5 told_status=$6 told_error=$7 told_windows=$8
	cp "$2" "$inputs/" || exit 2
	run() { "$python" -B "$script" "$1/$zip" "$version" "$runtime" "$expected" "$told_status" "$told_error" "$told_windows"; }
	# For the changes: changes the entry NAME of the zip by the sed
	# expression EXPRESSION.
	in_zip() {
		"$python" -c 'import subprocess, sys, zipfile
path, name, expression = sys.argv[1:]
with zipfile.ZipFile(path) as archive:
    entries = [(info, archive.read(info)) for info in archive.infolist()]
with zipfile.ZipFile(path, "w") as archive:
    for info, data in entries:
        if info.filename == name:
            data = subprocess.run(["sed", expression], input=data,
                                  stdout=subprocess.PIPE, check=True).stdout
        archive.writestr(info, data)' "$zip" "$1" "$2"
	}
	;;
zip-faults.py)
	# usage: zip-faults.py python package.zip runtime expected-directory told...
	#   told  as for zip.py
	# The script and the check that it imports, both copied.
	python=$1 zip=${2##*/} runtime=$3 expected=$4 told_status=$5 told_error=$6 told_windows=$7
	cp "$2" "$script" "$(dirname "$script")/zip.py" "$inputs/" || exit 2
	run() { "$python" -B "$1/$name" "$1/$zip" "$runtime" "$expected" "$told_status" "$told_error" "$told_windows"; }
	;;
source.sh)
	# usage: source.sh cmake cpack unpacked-package version
	# A copy of the files that the package's SOURCE records.
	cmake=$1 cpack=$2 version=$4
	sed -n 's/^file [0-9]* [0-9a-f]* //p' "$3/SOURCE" | while read -r path; do
		mkdir -p "$(dirname "$inputs/tree/$path")" && cp -p "$3/$path" "$inputs/tree/$path" || exit 2
	done || exit 2
	cp "$3/SOURCE" "$inputs/tree/" || exit 2
	run() { sh "$script" "$cmake" "$cpack" "$1/tree" "$1/run" "$version" package; }
	;;
refusal.sh)
	# usage: refusal.sh cmake cpack source-dir dpkg-query tests-dir version
	# The fakes of dpkg-query, copied.
	cmake=$1 cpack=$2 source=$3 dpkg_query=$4 version=$6
	mkdir "$inputs/fakes" && cp "$5/dpkg-query-none" "$5/dpkg-query-absent" "$inputs/fakes/" || exit 2
	run() { sh "$script" "$cmake" "$cpack" "$source" "$1/run" "$dpkg_query" "$1/fakes" "$version"; }
	;;
machine.sh)
	# usage: machine.sh triple archive readme debian libc libgcc static-pie static|dynamic readelf program... -- map...
	# The row's facts in a file of their own, a fact a line, which a
	# change edits; the README, the programs and their maps copied.
	linking=$8 readelf=$9
	printf 'triple %s\narchive %s\ndebian %s\nlibc %s\nlibgcc %s\nstatic-pie %s\n' "$1" "$2" "$4" "$5" \
		"$6" "$7" >"$inputs/row" && cp "$3" "$inputs/README.md" || exit 2
	shift 9
	mkdir "$inputs/programs" "$inputs/maps" || exit 2
	while [ $# -gt 0 ] && [ "$1" != -- ]; do cp "$1" "$inputs/programs/" || exit 2; shift; done
	shift
	cp "$@" "$inputs/maps/" || exit 2
	fact() { sed -n "s/^$1 //p" "$2/row"; }
	# A static build's rows too; a change may put fakes of dpkg's tools
	# in bin.
	kind=$linking
	run() {
		PATH=$1/bin:$PATH sh "$script" "$(fact triple "$1")" "$(fact archive "$1")" "$1/README.md" \
			"$(fact debian "$1")" "$(fact libc "$1")" \
			"$(fact libgcc "$1")" "$(fact static-pie "$1")" "$linking" "$readelf" "$1"/programs/* \
			-- "$1"/maps/*
	}
	;;
deb.sh)
	# usage: deb.sh package.deb version architecture expected-dir readelf [emulator...]
	# The package unpacked, control files and all, which a change edits;
	# each run packs it again.
	version=$2 architecture=$3 expected=$4 readelf=$5 deb=${1##*/}
	dpkg-deb -R "$1" "$inputs/package" 2>/dev/null || exit 2
	shift 5
	emulator=$*
	run() {
		mkdir -p "$1.packed" && dpkg-deb --root-owner-group -b "$1/package" "$1.packed/$deb" >/dev/null ||
			exit 2
		# shellcheck disable=SC2086
		sh "$script" "$1.packed/$deb" "$version" "$architecture" "$expected" "$1.work" "$readelf" \
			$emulator
	}
	;;
elf.sh)
	# usage: elf.sh c++-compiler readelf objdump source fortify [control]
	# A program built from the source hardened as the build hardens it,
	# optimised whatever the build's type, as tests/weak.sh builds it; a
	# change may put a disassembler of its own in bin/objdump, run in
	# place of the build's, which is $objdump.
	readelf=$2 objdump=$3 place=$5 control=${6:-}
	# shellcheck disable=SC2086
	"$1" -O2 -fPIE -fstack-protector-strong $control -frecord-gcc-switches -U_FORTIFY_SOURCE \
		-D_FORTIFY_SOURCE=3 -pie -Wl,-z,relro,-z,now,-z,noexecstack -o "$inputs/program" "$4" ||
		exit 2
	# Where main calls the checking printf by its symbol, the function
	# its one operand, the rows of kind "direct" are tried too.
	kind=""
	! "$objdump" -d --no-show-raw-insn --disassemble=main "$inputs/program" |
		grep -Eq '^ *[0-9a-f]+:	[^ 	]+[ 	]+[0-9a-f]+ <[^>]*printf_chk[^>]*>$' || kind=direct
	run() {
		disassembler=$objdump
		[ ! -e "$1/bin/objdump" ] || disassembler=$1/bin/objdump
		sh "$script" "$readelf" "$disassembler" "$1/program" dynamic GNU Release "$place"
	}
	;;
*) echo "fails.sh has no set-up for $name"; exit 2 ;;
esac

# Each file of folder $1 by its path, and its type and mode.
modes() { (cd "$1" && find . -printf '%p %M\n' | LC_ALL=C sort); }
# Runs the script on a copy of the inputs changed by CHANGE, in the
# folder DIR; its status is the script's. A change that leaves the
# inputs as they were, content and modes, is said so, in DIR.same.
try() {
	cp -R "$inputs" "$1" && (cd "$1" && eval "$2") >"$1.change" 2>&1 ||
		{ printf '%s\n' "the change '$2' failed:"; cat "$1.change"; exit 2; }
	rm -f "$1.same"
	! diff -r "$inputs" "$1" >/dev/null 2>&1 || [ "$(modes "$inputs")" != "$(modes "$1")" ] ||
		: >"$1.same"
	( run "$1" ) </dev/null >"$1.log" 2>&1
}

# Whether the lines of LOG are those of OUTPUT, each matched as a
# pattern; a last line "..." stands for the lines that a check shows
# after its message.
said() {
	printf '%s\n' "$2" | awk '{ gsub(/\\n/, "\n"); print }' >"$1.expected"
	if [ "$(tail -n 1 "$1.expected")" = ... ]; then
		sed -i '$d' "$1.expected"
		[ "$(wc -l <"$1")" -ge "$(wc -l <"$1.expected")" ] || return 1
	else
		[ "$(wc -l <"$1")" -eq "$(wc -l <"$1.expected")" ] || return 1
	fi
	while IFS= read -r pattern <&3 && IFS= read -r line <&4; do
		# shellcheck disable=SC2254
		case $line in $pattern) ;; *) return 1 ;; esac
	done 3<"$1.expected" 4<"$1"
}

# Whether OUTPUT would take any lines at all: LOG holds as many as it
# asks for, each one that no check says.
any() {
	lines=$(printf '%s\n' "$2" | awk '{ n += gsub(/\\n/, "") + 1 } END { print n }')
	[ "$(printf '%s\n' "$2" | sed 's/.*\\n//')" != ... ] || lines=$((lines - 1))
	awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) print "@ no check says this @" }' >"$1"
	said "$1" "$2"
}

failed=0
try "$work/unbroken" :
status=$?
if [ $status -ne 0 ] || [ -s "$work/unbroken.log" ]; then
	cat "$work/unbroken.log"
	echo "$name ended with status $status on the unbroken inputs; expected 0, saying nothing"
	exit 1
fi
# The rows of the script, and those of the kind of inputs that the
# set-up names, as "machine.sh static".
selected=$(awk -F ' [|] ' -v name="$name" -v kind="${kind:-}" '$1 == name || kind != "" && $1 == name " " kind' "$table")
[ -n "$selected" ] || { echo "$table has no row for $name"; exit 2; }
rows=0
while read -r row; do
	rows=$((rows + 1))
	change=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $2 }')
	output=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $3 }')
	reason=$(printf '%s\n' "$row" | awk -F ' [|] ' '{ print $4 }')
	try "$work/$rows" "$change"
	status=$?
	# A row proves a failure path only if its change made the inputs
	# other than the unbroken ones, and its output could not be any.
	if [ -e "$work/$rows.same" ]; then
		printf '%s\n' "--- $reason: the change '$change' plants nothing"
		failed=1
		continue
	fi
	if any "$work/$rows.any" "$output"; then
		printf '%s\n' "--- $reason: the output '$output' matches any line"
		failed=1
		continue
	fi
	[ $status -eq 1 ] && said "$work/$rows.log" "$output" && continue
	printf '%s\n' "--- $reason: $change"
	cat "$work/$rows.log"
	printf '%s\n' "$name ended with status $status; expected 1, and only: $output"
	failed=1
done <<END
$selected
END
exit $failed
