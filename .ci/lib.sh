# The helpers and settings that CI's steps share, read by .ci/run from
# the checkout's root once it has read its options into install,
# only_step and only_leg.

scratch=$(mktemp -d)
# A step whose paths must not grow with TMPDIR's makes a folder in /tmp.
elsewhere=""
trap 'rm -rf "$scratch" ${elsewhere:+"$elsewhere"}' EXIT
log=$scratch/log

step() { printf '\n=== %s\n' "$*"; }
# Notes a check made, a line in a file, so that a subshell's count too:
# .ci/run fails a step that checked nothing, as one that returns at once.
checked() { printf '%s\n' "${1:-a check}" >>"$scratch/checked"; }
# Says that the step leaves out what it checks, and why: a step that
# says so has checked nothing, and passes.
left_out_step() { printf '%s\n' "$1" >"$scratch/left-out-step"; }
# Runs step_$1, which must have checked something, or said that it left
# it out, and says which.
run_step() {
	local before after written started
	# Not bash's SECONDS, which a step may set for its own measures.
	started=$(date +%s)
	: >"$scratch/checked"
	rm -f "$scratch/left-out-step"
	# Whatever the step runs writes nothing in the checkout but build/ and
	# dist/, not even what .gitignore hides.
	before=$(git status --porcelain --ignored) || fail "git status failed before step $1"
	"step_$1"
	after=$(git status --porcelain --ignored) || fail "git status failed after step $1"
	written=$(LC_ALL=C comm -13 <(printf '%s\n' "$before" | LC_ALL=C sort) <(printf '%s\n' "$after" | LC_ALL=C sort) |
		grep -vxE '!! (build|dist)/' || :)
	[ -z "$written" ] || fail "step $1 wrote in the checkout: $written"
	# How long each step takes, which the run's limit of time is kept by.
	echo "=== $1: took $(($(date +%s) - started)) s"
	if [ -e "$scratch/left-out-step" ]; then
		[ ! -s "$scratch/checked" ] || fail "step $1 checked, and said it left its checks out"
		echo "=== $1: left out, $(cat "$scratch/left-out-step")"
		return
	fi
	[ -s "$scratch/checked" ] || fail "step $1 checked nothing"
	echo "=== $1: checked $(wc -l <"$scratch/checked")"
}
fail() { echo "FAILED: $*"; exit 1; }
# Runs a set-up quietly, a build or an install, which checks nothing;
# its log shows when it fails.
prepare() {
	"$@" >"$log" 2>&1 || { cat "$log"; fail "$*"; }
}
# Runs a check quietly, as prepare does; each test run's summary line
# shows either way.
quiet() {
	prepare "$@"
	checked "$*"
	grep -h '^[0-9]*% tests passed' "$log" || :
}

# The rows of tests/faults.txt-like table $1 that no log after it, of
# tests/faults.sh, says it tried: each as the row itself.
untried_rows() {
	local table=$1 row test reason log tried
	shift
	while IFS= read -r row; do
		case $row in '#'* | '') continue ;; esac
		test=${row%% | *} reason=${row#* | *| } reason=${reason%% | *}
		tried=false
		for log do
			! grep -qxF -- "$test: tried: $reason" "$log" || tried=true
		done
		$tried || printf '%s\n' "$row"
	done <"$table"
}

# Runs cmake --workflow as given, and fails where its test step did not
# finish: CMake 3.25 goes on past a step that a signal killed, and
# exits 0. CTest prints its summary only when it has run every test.
workflow_finished() {
	local out status
	out=$(mktemp)
	status=0
	command cmake "$@" >"$out" 2>&1 || status=$?
	cat "$out"
	if [ $status = 0 ] && ! grep -Eq '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' "$out"; then
		echo "cmake $*: its test step did not finish"
		status=1
	fi
	rm -f "$out"
	return $status
}

# Each fenced block of a document as a file of its own in $2, and a
# line for it on standard output: its number, its kind and the line
# of the document where it starts.
blocks() {
	awk -v dir="$2" '
		/^```/ && !inside { inside = 1; n++; file = sprintf("%s/%03d", dir, n)
			printf "" >file; print n "\t" substr($0, 4) "\t" NR + 1; next }
		/^```$/ && inside { inside = 0; close(file); next }
		inside { print >file }
		END { if (inside) { print FILENAME ": a block is not closed" >"/dev/stderr"; exit 1 } }' "$1"
}

# The version that the project() of CMakeLists.txt in directory $1 gives.
project_version() {
	local version
	version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' "$1/CMakeLists.txt")
	[ -n "$version" ] || fail "no version in $1/CMakeLists.txt"
	echo "$version"
}
version=$(project_version .)

# The legs as the presets give them: the release legs are the package
# presets of this host, and every configure preset of this host is
# built by the documents' commands.
presets() {
	cmake --list-presets="$1" | sed -n 's/^  "\(.*\)".*$/\1/p'
}
mapfile -t all_legs < <(presets package)
mapfile -t all_configured < <(presets configure)
[ ${#all_legs[@]} -gt 0 ] && [ ${#all_configured[@]} -gt ${#all_legs[@]} ] ||
	fail "presets: release legs '${all_legs[*]}', configured '${all_configured[*]}'"
# The legs of this run, which --leg narrows to one.
legs=("${all_legs[@]}")
configured=("${all_configured[@]}")

# What a document's commands run in: root needs no sudo, and what is
# installed goes into a scratch DESTDIR, not into this machine; a
# workflow must have finished its tests. Without installing, the lines
# that install or remove packages, and the manual page that such a line
# would have installed, are named and left out.
prelude() {
	cat <<EOF
set -e -o pipefail
# The manifest of an install into the scratch DESTDIR names its files
# as they would be without it: a command that reads them, as the
# README's removal does, is given them there.
as_root() {
	case \$1 in
	xargs) sed $(printf %q "s|^|$scratch/destdir|") | "\$@" ;;
	*) "\$@" ;;
	esac
}
sudo() { as_root "\$@"; }
cmake() {
	case \${1:-} in
	--install) DESTDIR=$(printf %q "$scratch/destdir") command cmake "\$@" ;;
	--workflow) workflow_finished "\$@" ;;
	*) command cmake "\$@" ;;
	esac
}
EOF
	declare -f workflow_finished
	$install && return
	printf 'npm_cache=%q\n' "$scratch/npm"
	cat <<'EOF'
sudo() {
	case $1 in
	cmake | xargs) as_root "$@" ;;
	*) echo "left out, for --no-install: sudo $*"; installed "$@" ;;
	esac
}
man() { echo "left out, for --no-install: man $*"; }
# What a line left out would have installed must be there already: what
# is not is named before any command that needs it runs.
installed() {
	local word name version version_there root absent=""
	case "$1 ${2:-}" in
	"apt-get install")
		shift 2
		for word do
			# A path is the project's own package, which is not looked for.
			case $word in -* | */*) continue ;; esac
			dpkg-query -W -f='${db:Status-Abbrev}' "$word" 2>/dev/null | grep -q '^ii' ||
				absent="$absent $word"
		done
		;;
	"npm install")
		shift 2
		root=$(npm_config_cache=$npm_cache npm root -g --logs-max=0) || absent=" npm"
		for word do
			case $word in -*) continue ;; ?*@*) name=${word%@*} version=${word##*@} ;; *) name=$word version="" ;; esac
			# A module of any version is there where its package.json is.
			version_there=$(jq -r .version "$root/$name/package.json" 2>/dev/null) || version_there=""
			[ -n "$version_there" ] && { [ -z "$version" ] || [ "$version_there" = "$version" ]; } ||
				absent="$absent $word"
		done
		;;
	"dpkg --add-architecture")
		dpkg --print-foreign-architectures | grep -qxF "$3" || absent=" the architecture $3"
		;;
	localedef*)
		# locale -a writes de_DE.UTF-8 as de_DE.utf8.
		name=${!#}
		version=$(printf '%s' "${name#*.}" | LC_ALL=C tr -d - | LC_ALL=C tr A-Z a-z)
		locale -a | grep -qxF "${name%%.*}.$version" || absent=" the locale $name"
		;;
	esac
	[ -z "$absent" ] || { echo "not installed, which --no-install leaves to the machine:$absent"; return 1; }
}
EOF
}
prelude >"$scratch/prelude"

# A line of a document that installs what the tests need: packages by
# name, another architecture, a locale.
installing='^sudo (apt-get update|apt-get install -y [a-z]|dpkg --add-architecture|localedef)'

# Runs every block of document $1 as a reader pasting them into one
# terminal would: in order, in one shell, so that a cd or a variable
# carries over to the blocks after it, VERSION standing for the
# project's version; the first that fails stops it and is named. The
# shell reads its commands from a file and each block reads /dev/null,
# so no block can take the blocks after it, and each block, as it is
# reached, is recorded: every block found must have been reached, run
# or named as skipped. With $2, a preset, only the blocks that name it
# run, without the lines that name another preset or the lines that
# install, which need_packages ran or named first.
run_document() {
	local document=$1 leg=${2:-} dir n kind line block found reached status=0 other
	dir=$scratch/blocks/$(printf '%s' "$document" | tr / _)
	rm -rf "$dir" && mkdir -p "$dir"
	blocks "$document" "$dir" >"$dir.index" || fail "$document: cannot read its blocks"
	found=$(wc -l <"$dir.index")
	[ "$found" -gt 0 ] || fail "$document: no block to run"
	cat "$scratch/prelude" >"$dir.script"
	printf 'reached() { printf "%%s\\n" "$1" >>%q; }\n' "$dir.reached" >>"$dir.script"
	while IFS=$'\t' read -r n kind line; do
		block=$dir/$(printf %03d "$n")
		if [ -n "$leg" ] && [ "$kind" = sh ]; then
			if grep -Eq -- "(--preset |build/)$leg([^A-Za-z0-9-]|\$)" "$block"; then
				other=$(printf '%s\n' "${all_configured[@]}" | grep -vxF -- "$leg" | paste -sd '|')
				grep -Ev -- "(--preset |build/)($other)([^A-Za-z0-9-]|\$)|$installing" "$block" \
					>"$block.leg" || :
				mv "$block.leg" "$block"
			else
				kind=other-leg
			fi
		fi
		case $kind in
		sh | bat | powershell) ;;
		other-leg) ;; # names no preset of this run
		text | cmake) ;; # what the programs print, or code
		*) fail "$document:$line: a block of unknown kind '$kind'" ;;
		esac
		{
			printf 'reached %s\n' "$n"
			case $kind in
			sh)
				printf 'printf "\\n=== %%s\\n" %q\n' "$document:$line: $(head -n 1 "$block")"
				echo '{'
				sed "s/VERSION/$version/g" "$block"
				printf '} >%q 2>&1\n' "$block.log"
				printf "grep -h '^[0-9]*%% tests passed\\\\|^left out, for --no-install' %q || :\n" "$block.log"
				;;
			bat | powershell)
				printf 'echo %q\n' "skipped, a Windows command ($kind): $document:$line: $(head -n 1 "$block")"
				;;
			esac
		} >>"$dir.script"
	done <"$dir.index"
	: >"$dir.reached"
	bash "$dir.script" </dev/null 2>&1 || status=$?
	reached=$(wc -l <"$dir.reached")
	if [ $status != 0 ]; then
		n=$(tail -n 1 "$dir.reached")
		block=$dir/$(printf %03d "$n")
		line=$(awk -F '\t' -v n="$n" '$1 == n { print $3 }' "$dir.index")
		[ ! -e "$block.log" ] || cat "$block.log"
		fail "$document:$line: the command failed:
$(cat "$block")"
	fi
	[ "$reached" = "$found" ] || fail "$document: $reached of its $found blocks were run"
	checked "$document: $found blocks"
}

# What the steps need first, each done once a run: the packages that the
# documents install (for --no-install, their lines named and left out),
# every leg's workflow, the release in dist/.
packages_installed=false released=false built=" "
need_packages() {
	! $packages_installed || return 0
	step "installing what the tests need, as the documents do"
	local document
	for document in README.md HACKING.md; do
		grep -E -- "$installing" "$document" | while read -r line; do
			printf '%s\n' "$line" | cat "$scratch/prelude" - >"$scratch/script"
			quiet bash "$scratch/script" </dev/null
			grep -h '^left out, for --no-install' "$log" || :
		done || exit 1 # said why, and stops even a caller that tests the status
	done
	packages_installed=true
}
need_built() {
	local leg
	need_packages
	for leg in "$@"; do
		case $built in *" $leg "*) continue ;; esac
		step "the workflow of $leg, for what follows"
		quiet workflow_finished --workflow --preset "$leg"
		built="$built$leg "
	done
}
# Under --leg, the release of that leg alone: the source package and
# one archive, each a row of the README's table.
need_release() {
	local source archives file
	$released && return 0
	need_packages
	if [ -n "$only_leg" ]; then
		step "the release of $only_leg, for what follows"
		quiet cmake/release.sh --leg "$only_leg"
		source=tarvel-plinsk-$version-Source.tar.gz
		archives=()
		for file in dist/*.tar.gz dist/*.zip dist/*.deb; do
			[ ! -e "$file" ] || [ "${file#dist/}" = "$source" ] || archives+=("${file#dist/}")
		done
		[ ${#archives[@]} = 1 ] || fail "the release of $only_leg made not one archive: ${archives[*]}"
		holds_release dist . "$version" "$source" "${archives[0]}"
	else
		step "the release, for what follows"
		quiet cmake/release.sh
	fi
	released=true
}
# Whether the tests of build directory $1 run under wine.
under_wine() {
	ctest --test-dir "$1" -N -R '^wine\.start$' | grep -qx 'Total Tests: 1'
}
# Fails where the tests of build directory $1 left a case out.
left_out() {
	cmake "-DBUILD=$1" -P tests/left-out.cmake >"$log" 2>&1 || fail "$(cat "$log")"
	checked "no case left out of $1"
}
commit_in() { git -C "$1" commit -q -am "$2"; }
# Sets KEY of the SECTION preset NAME in checkout $1's presets to VALUE,
# a JSON text.
set_in_preset() {
	/usr/bin/python3 - "$1/CMakePresets.json" "$2" "$3" "$4" "$5" <<'EOF'
import json, sys
path, section, name, key, value = sys.argv[1:]
with open(path) as file:
    presets = json.load(file)
for preset in presets[section]:
    if preset["name"] == name:
        preset[key] = json.loads(value)
with open(path, "w") as file:
    json.dump(presets, file, indent=2)
EOF
}
# The processes whose environment holds CI_RUN=$1, as pid and command.
marked() {
	local pid
	# grep fails for the processes that end while it reads.
	{ env -u CI_RUN grep -lsxzF "CI_RUN=$1" /proc/[0-9]*/environ || :; } | cut -d/ -f3 |
		while read -r pid; do ps -o pid=,comm=,args= -p "$pid" || :; done
}
# Fails where a terminal server carrying the mark $1 still runs.
no_tmux_left() {
	local servers
	servers=$(marked "$1" | grep ' tmux' || :)
	[ -z "$servers" ] || fail "console tests left their tmux servers: $servers"
}
# Fails where folder $1 is not empty; $2 names what left it.
left_empty() {
	[ -z "$(ls -A "$1")" ] || fail "$2 left in $1: $(ls -A "$1")"
	checked "$1 left empty"
}
# Fails where status $1, of what $2 names, is not a failure's.
failed_status() {
	[ "$1" != 0 ] || fail "$2 ended with status 0"
}
# The folders /tmp/tarvel-plinsk* of this checkout: the Windows runs'
# short folders and the console tests' socket folders, whose paths
# cannot follow TMPDIR, and a release's scratch folder. Each is named by
# the checkout it is of, so that no run of another checkout, a release
# or CI, is taken for this one's.
checkout_mark=$(pwd -P | sha256sum | cut -c1-12)
tmp_folders() {
	find /tmp -maxdepth 1 -type d -name "tarvel-plinsk*.$checkout_mark.*" | LC_ALL=C sort
}
# Runs a command, and fails where it leaves a folder of this checkout in
# /tmp that was not there before it. One that a test removes as it ends
# goes within seconds; one left behind is still there 30 s on.
keeps_no_folder() {
	local before left tries=0
	before=$(tmp_folders)
	"$@"
	while left=$(comm -13 <(printf '%s\n' "$before") <(tmp_folders)) && [ -n "$left" ] &&
		[ $tries -lt 30 ]; do
		tries=$((tries + 1))
		sleep 1
	done
	[ -z "$left" ] || fail "$* left in /tmp: $(echo $left)"
}
# Waits, for 300 s at the most, until the release that logs into $1 says
# it starts its step $2.
release_reaches() {
	local tries=0
	until grep -qxF "release: $2" "$1"; do
		tries=$((tries + 1))
		[ $tries -le 600 ] || fail "the release did not reach $2 in 300 s: $(cat "$1")"
		sleep 0.5
	done
}
# The release command, given the options after $2, must fail in
# checkout $1, its log ending in the refusal $2, and leave dist/ empty,
# though an earlier run left a file there.
release_refused() {
	local tree=$1 said=$2
	shift 2
	mkdir -p "$tree/dist" && touch "$tree/dist/earlier"
	if (cd "$tree" && cmake/release.sh "$@") >"$log" 2>&1; then
		fail "the release was made, though it must say '$said'"
	fi
	[ "$(tail -n 1 "$log")" = "$said" ] || {
		cat "$log"
		fail "the release did not end saying '$said'"
	}
	[ -z "$(ls -A "$tree/dist")" ] || fail "a refused release left $(ls -A "$tree/dist")"
}
# What the README's "Get it" table of checkout $1 names for version $2,
# each with its checksum file, and each archive with its bill of
# materials and that one's checksum file, sorted.
named_files() {
	table_rows "$1" "$2" | release_files
}
# The rows of the README's "Get it" table of checkout $1 for version $2.
table_rows() {
	sed -n '/^## Get it$/,/^## /s/^| `\([^`]*\)` |.*$/\1/p' "$1/README.md" | sed "s/VERSION/$2/g"
}
# The files that the rows on standard input make a release hold, sorted:
# each archive with its checksum, its bill of materials and that one's
# checksum; the provenance record with its checksum.
release_files() {
	sed '/\.intoto\.json$/!{p; s/$/.sha256/; p; s/\.sha256$/.cdx.json/;}; p; s/$/.sha256/' | LC_ALL=C sort
}
holds_release() {
	local named held file rows
	named=$(named_files "$2" "$3")
	[ -n "$named" ] || fail "the README's \"Get it\" table names nothing"
	# Some rows, and the provenance record, which every release has.
	if [ $# -gt 3 ]; then
		rows=$(table_rows "$2" "$3")
		for file in "${@:4}"; do
			grep -qxF -- "$file" <<<"$rows" || fail "the README's \"Get it\" table has no row '$file'"
		done
		named=$({ printf '%s\n' "${@:4}" && grep '\.intoto\.json$' <<<"$rows"; } | release_files)
	fi
	held=$(ls -A "$1" | LC_ALL=C sort)
	[ "$held" = "$named" ] || fail "$1 holds (<) what the README does not name (>):
$(diff <(echo "$held") <(echo "$named") || :)"
	(cd "$1" && sha256sum -c --quiet ./*.sha256)
}
compare() {
	sha256sum "$1" "$2" | sed "s|$scratch/||"
	cmp "$1" "$2" || fail "$1 and $2 differ"
	checked
}
# Every package and checksum of directory $1 against its namesake in
# $2, another directory; finding none to compare is a failure.
compare_packages() {
	local package compared=0
	[ ! "$1" -ef "$2" ] || fail "compare_packages: $1 is $2"
	for package in "$1"/*.{tar.gz,zip,deb}{,.sha256,.cdx.json,.cdx.json.sha256}; do
		[ -e "$package" ] || continue
		compare "$package" "$2/${package##*/}"
		compared=$((compared + 1))
	done
	[ $compared -gt 0 ] || fail "no package in $1 to compare with $2"
}
# A folder of another git checkout, and the source package of dist/
# unpacked in it with fresh file times.
unpacked_source() {
	local other=$scratch/other-checkout
	if [ ! -d "$other" ]; then
		mkdir -p "$other" && git -C "$other" init -q && git -C "$other" commit -q --allow-empty -m other
		tar -m -xzf "dist/tarvel-plinsk-$version-Source.tar.gz" -C "$other"
	fi
	echo "$other/tarvel-plinsk-$version-Source"
}
