#!/usr/bin/env bash
# Makes the release of the commit checked out, into dist/ at the top of
# the checkout: the source package, made from the commit; then every
# release leg, built, tested and packaged from that package unpacked in
# a folder of its own, each in an empty build directory, so that the
# release proves the source package whole. Each leg must make exactly
# one archive that the README's "Get it" table names, and all of them
# together with the source package must be the whole table. dist/ is
# emptied first and filled only once every leg has passed: it then
# holds those files, each with its .sha256 and its bill of materials,
# and the release's provenance record, readable by anyone, and nothing
# else.
#
# Each step of a leg (configure, build, test, package) runs by itself
# and must end with status 0 and its own closing line: a step killed by
# a signal, or one that ends without saying it is done, fails the leg,
# which a workflow of CMake 3.25 would not. A leg in which any test did
# not run is refused. A version whose tag vVERSION names another commit,
# here or on any remote of the checkout, is refused: one version, one
# release. Interrupted, the release stops everything it started and
# leaves neither its scratch folder nor anything in dist/.
#
# Nothing of the caller's environment but what names the user, the
# terminal, the locale and the folders reaches the legs: the build's
# tools read the rest (CXXFLAGS, CMAKE_*, SOURCE_DATE_EPOCH...), and
# the release names each of those it drops. Git alone is asked with the
# caller's whole environment, as their own git is, so that their ssh
# agent, configuration and proxies reach every remote. Its times are the
# commit's. One release runs in a checkout at a time, and the commit and
# the tree must stay as they were until it ends; last it prints the
# command that tags the commit released, unless its tag names it
# already.
#
# The legs are the package presets that the project's own presets offer
# on this host, or those that --leg names; a release of some legs makes
# no tag.
#
# usage: cmake/release.sh [--leg PRESET]...
set -u -o pipefail

# The environment the release runs in is its own: it starts itself again
# with only what it keeps of the caller's, naming each variable dropped
# that a build's tool reads, the archivers' and runtimes' among them.
# CI_RUN is CI's mark of what a run started. The same process id tells
# the second start from the first. The caller's environment goes with
# it for git alone, but for what would point git at another repository
# than this checkout.
if [ "${RELEASE_ENVIRONMENT:-}" != "$$" ]; then
	kept=()
	for name in $(compgen -e); do
		case $name in
		PATH | HOME | USER | LOGNAME | TERM | LANG | LC_* | TMPDIR | CI_RUN)
			kept+=("$name=${!name}")
			continue
			;;
		CC | CXX | CPP | RC | AR | AS | LD | NM | OBJCOPY | OBJDUMP | RANLIB | STRIP | *FLAGS | \
			CMAKE_* | CTEST_* | CPACK_* | DESTDIR | SOURCE_DATE_EPOCH | VERBOSE | MAKELEVEL | \
			NINJA_* | GCC_* | COMPILER_PATH | LIBRARY_PATH | CPATH | C_INCLUDE_PATH | \
			CPLUS_INCLUDE_PATH | LD_* | PKG_CONFIG* | WINE* | QEMU_* | DEB_* | DPKG_* | PYTHON* | GIT_* | \
			GZIP | TAR_OPTIONS | ZIP | ZIPOPT | UNZIP | UNZIPOPT | XZ_OPT | XZ_DEFAULTS | TZ | \
			NODE_* | npm_config_* | NPM_CONFIG_*)
			echo "release: ignores $name, set by the caller"
			;;
		esac
	done
	caller=$(env -0 -u GIT_DIR -u GIT_WORK_TREE -u GIT_INDEX_FILE -u GIT_OBJECT_DIRECTORY \
		-u GIT_ALTERNATE_OBJECT_DIRECTORIES -u GIT_COMMON_DIR -u GIT_NAMESPACE | base64 -w0)
	exec env -i "${kept[@]}" RELEASE_ENVIRONMENT=$$ RELEASE_CALLER="$caller" "$BASH" "$0" "$@"
fi
mapfile -d '' -t caller < <(base64 -d <<<"$RELEASE_CALLER")
unset RELEASE_ENVIRONMENT RELEASE_CALLER
# CPack's archives and wine open no path beyond ASCII in a locale of
# another character set, as plain C is: names are read as UTF-8 then.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
	if [ -n "${LC_ALL:-}" ]; then
		export LC_ALL=C.UTF-8
	else
		export LC_CTYPE=C.UTF-8
	fi
fi
# Wine needs more file descriptors than some logins allow by default.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || :
# Runs the command after any NAME=VALUE given with the caller's
# environment: git, as the caller's own runs. Its messages are git's.
asked() {
	env -i "${caller[@]}" "$@"
}

usage() {
	echo "usage: cmake/release.sh [--leg PRESET]..." >&2
	exit 2
}
only=""
while [ $# -gt 0 ]; do
	case $1 in
	--leg) [ $# -ge 2 ] || usage; only="$only $2"; shift ;;
	*) usage ;;
	esac
	shift
done

# The scratch folder goes in TMPDIR, taken from where the release was
# started when it is relative.
temporary=${TMPDIR:-/tmp}
case $temporary in
/*) ;;
*) temporary=$PWD/$temporary ;;
esac
cd "$(dirname "$0")/.." || exit 2
top=$PWD
dist=$top/dist
scratch=""
child=""
locked=false
released=false

fail() {
	echo "release: $*" >&2
	exit 1
}

# Ends whatever still carries the mark of the scratch folder $1 in its
# environment, as every process a release starts does, and first the
# wine servers of its legs' prefixes, which leave the step's process
# group.
stop_marked() {
	local prefix pid left tries
	if command -v wineserver >/dev/null; then
		for prefix in "$1"/unpacked/*/build/*/tests/wine; do
			[ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
		done
	fi
	for tries in 1 2 3 4 5 6 7 8 9 10 11; do
		left=""
		for pid in $(env -u RELEASE_RUN grep -lsxzF "RELEASE_RUN=$1" /proc/[0-9]*/environ |
			cut -d/ -f3); do
			[ "$pid" != $$ ] || continue
			left="$left $pid"
			[ $tries -le 10 ] && kill -TERM "$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
		done
		[ -n "$left" ] || break
		sleep 0.5
	done
}
# Ends the step that runs, then whatever it left behind.
stop_all() {
	if [ -n "$child" ]; then
		kill -TERM -- "-$child" 2>/dev/null
		wait "$child" 2>/dev/null
		child=""
	fi
	[ -z "$scratch" ] || stop_marked "$scratch"
}
finish() {
	stop_all
	[ -z "$scratch" ] || rm -rf "$scratch"
	if $locked && ! $released; then
		rm -rf "$dist" && mkdir "$dist"
	fi
}
interrupted() {
	trap '' INT TERM HUP
	echo "release: interrupted by SIG$1; nothing is released" >&2
	exit "$2"
}
trap finish EXIT
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM
trap 'interrupted HUP 129' HUP

# Where git refuses the checkout (another user's, say), its own message
# says why.
checkout=$(asked git rev-parse --show-toplevel) && [ "$checkout" -ef "$top" ] ||
	fail "$top is not the top of a git checkout"
# One release at a time in a checkout; the second leaves the first's
# dist/ alone. The lock goes with the release's process, whatever ends
# it; the steps do not inherit it.
lock=$(asked git rev-parse --path-format=absolute --git-path tarvel-plinsk-release.lock) &&
	exec 9>>"$lock" || fail "cannot open $lock"
flock -n 9 || fail "another release runs in this checkout; wait until it ends"
locked=true
# Whatever happens now, no earlier release set is left.
rm -rf "$dist" && mkdir "$dist" || fail "cannot empty $dist"
# Inside the checkout by any path, a link too.
inside=$(cd "$temporary" 2>/dev/null && pwd -P) || inside=$temporary
case $inside/ in
"$(pwd -P)"/*) fail "TMPDIR is inside the checkout, where the release's scratch folder would change the tree; give it one outside" ;;
esac
# The tree as it is, not as git is told to see it: a sparse checkout
# lacks files, and git does not look at an entry marked assume-unchanged
# or skip-worktree, whatever its file holds.
[ "$(asked git config --bool core.sparseCheckout)" != true ] ||
	fail "a sparse checkout lacks files of its commit; release from a whole one (git sparse-checkout disable)"
hidden=$(asked git ls-files -v) || fail "git cannot read the tree"
hidden=$(grep -E '^([a-z]|S) ' <<<"$hidden")
[ -z "$hidden" ] ||
	fail "git is told not to look at these files (h: assume-unchanged, S: skip-worktree), so it cannot say they are their commit; clear that first (git update-index --no-assume-unchanged --no-skip-worktree FILE):
$hidden"
dirty=$(asked git status --porcelain --untracked-files=normal) || fail "git cannot read the tree"
if [ -n "$dirty" ]; then
	fail "the tree is not its commit; commit, or remove, or ignore these first:
$dirty"
fi
commit=$(asked git rev-parse HEAD) || fail "git names no commit"
# Every time a leg records is the commit's.
SOURCE_DATE_EPOCH=$(asked git log -1 --format=%ct "$commit") || fail "git gives no time of $commit"
export SOURCE_DATE_EPOCH

# One version, one release: its tag, here and wherever the checkout is
# fetched from or pushed to, names no other commit. A shallow clone
# knows neither the tags nor the history. Every remote is asked, by
# each of its fetch and push URLs; one that cannot be asked is named,
# and where none can, nothing can say.
version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in the project() of CMakeLists.txt"
[ "$(asked git rev-parse --is-shallow-repository)" = false ] ||
	fail "a shallow clone cannot tell whether v$version is released already; fetch the whole history first (git fetch --unshallow)"
tagged=$(asked git rev-parse -q --verify "refs/tags/v$version^{commit}")
if [ -n "$tagged" ] && [ "$tagged" != "$commit" ]; then
	fail "v$version is the tag of commit $tagged, not of $commit: $version is released already; raise the version"
fi
retagged=false
[ "$tagged" != "$commit" ] || retagged=true
remotes=$(asked git remote) || fail "git cannot list the remotes"
[ -n "$remotes" ] ||
	echo "release: the checkout has no remote; only its own tags say whether v$version is released already"
answered=false unasked=""
for remote in $remotes; do
	urls=$(asked git remote get-url --all "$remote" && asked git remote get-url --push --all "$remote") ||
		fail "git gives no URL of the remote $remote"
	while read -r url; do
		if ! tags=$(asked GIT_TERMINAL_PROMPT=0 git ls-remote --tags "$url" </dev/null 2>&1); then
			printf '%s\n' "$tags" >&2
			echo "release: cannot ask the remote $remote at $url, as git says above" >&2
			unasked="$unasked $remote ($url)"
			continue
		fi
		answered=true
		# An annotated tag's commit is on the line of its peeled name.
		tagged=$(printf '%s\n' "$tags" | awk -v tag="refs/tags/v$version" '
			$2 == tag && !peeled { id = $1 } $2 == tag "^{}" { id = $1; peeled = 1 } END { print id }')
		if [ -n "$tagged" ] && [ "$tagged" != "$commit" ]; then
			fail "v$version is the tag of commit $tagged on $remote ($url), not of $commit: $version is released already; raise the version"
		fi
	done < <(awk '!seen[$0]++' <<<"$urls")
done
[ -z "$remotes" ] || $answered ||
	fail "cannot ask any remote whether v$version is released already:$unasked; release where one can be asked"

# A release stopped by SIGKILL left its scratch folder: named by the
# checkout, it is this one's, and no release of it runs now.
hash=$(pwd -P | sha256sum | cut -c1-12)
for left in "$temporary/tarvel-plinsk-release.$hash".*; do
	[ -d "$left" ] || continue
	echo "release: removes $left, which a release that was stopped left"
	stop_marked "$left"
	rm -rf "$left" || fail "cannot remove $left"
done
scratch=$(mktemp -d "$temporary/tarvel-plinsk-release.$hash.XXXXXX") || fail "no scratch directory in $temporary"
export RELEASE_RUN=$scratch
# What the legs leave in a temporary folder, wine among them when it is
# stopped, goes with the scratch folder.
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR" || fail "no temporary folder in $scratch"
touch "$scratch/started" || exit 2

# Runs step NAME, the command after SUMMARY, into its log, in a process
# group of its own so that an interruption can end it whole; it must
# exit 0 and its log must hold a line that matches SUMMARY, its own word
# that it is done. A failed step shows its log.
step() {
	local name=$1 summary=$2 status
	shift 2
	echo "release: $name"
	set -m
	"$@" </dev/null >"$scratch/$name.log" 2>&1 9>&- &
	child=$!
	set +m
	wait "$child"
	status=$?
	child=""
	if [ $status -gt 128 ]; then
		cat "$scratch/$name.log"
		fail "$name was killed by signal $((status - 128)) ($(kill -l $((status - 128)))); its log is above"
	elif [ $status -ne 0 ]; then
		cat "$scratch/$name.log"
		fail "$name failed; its log is above"
	elif ! grep -Eq -- "$summary" "$scratch/$name.log"; then
		cat "$scratch/$name.log"
		fail "$name ended without its closing line; its log is above"
	fi
}

configured='^-- Build files have been written to: '
packaged='^CPack: - package: .* generated\.$'
# The source package, from the commit.
step source "$configured" cmake -S "$top" -B "$scratch/source" -DBUILD_TESTING=OFF
packaging=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$scratch/source/CPackSourceConfig.cmake")
[ "$packaging" = "$version" ] || fail "the source package's configuration gives version '$packaging', not $version"
step source.package "$packaged" cpack --config "$scratch/source/CPackSourceConfig.cmake" -B "$scratch/source/out"

# The release set as the README's table names it.
# The provenance record is the release's own, no leg's.
table=$(sed -n '/^## Get it$/,/^## /s/^| `\([^`]*\)` |.*$/\1/p' README.md | sed "s/VERSION/$version/g" |
	grep -v '\.intoto\.json$' | LC_ALL=C sort)
[ -n "$table" ] || fail "README.md's \"Get it\" table names no files"

# The archives in directory $1, one a line, besides their checksum files.
archives() {
	(cd "$1" && for file in *.tar.gz *.zip *.deb; do [ -e "$file" ] && echo "$file"; done)
}
# The one archive that directory $2 of leg $1 must hold, with its
# checksum file: named by the table, and by no leg before.
made=""
take() {
	local leg=$1 directory=$2 archive
	archive=$(archives "$directory")
	[ -n "$archive" ] || fail "$leg made no archive"
	[ "$(printf '%s\n' "$archive" | wc -l)" = 1 ] ||
		fail "$leg made more than one archive: $(printf '%s\n' "$archive" | paste -sd ' ')"
	grep -qxF -- "$archive" <<<"$table" || fail "$leg made $archive, which the README's \"Get it\" table does not name"
	grep -qxF -- "$archive" <<<"$made" && fail "$leg made $archive, which another leg made already"
	(cd "$directory" && sha256sum -c --quiet "$archive.sha256" "$archive.cdx.json.sha256") ||
		fail "$leg: $archive.sha256 or $archive.cdx.json.sha256 does not match"
	made=$(printf '%s\n%s' "$made" "$archive" | sed '/^$/d')
	cp "$directory/$archive" "$directory/$archive.sha256" "$directory/$archive.cdx.json" \
		"$directory/$archive.cdx.json.sha256" "$scratch/set/" || fail "cannot keep $archive"
}
mkdir "$scratch/set" || exit 2
take source "$scratch/source/out"

tree=$scratch/unpacked/tarvel-plinsk-$version-Source
mkdir "$scratch/unpacked" && tar -xzf "$scratch/source/out/tarvel-plinsk-$version-Source.tar.gz" \
	-C "$scratch/unpacked" || fail "cannot unpack the source package"
[ -f "$tree/CMakePresets.json" ] || fail "the source package holds no tarvel-plinsk-$version-Source/CMakePresets.json"
unpacked=$(cd "$tree" && pwd -P) || exit 2
cd "$tree" || exit 2
# The legs are the project's own, as the source package holds them: a
# maintainer's CMakeUserPresets.json, which git does not track, adds none.
legs=$(cmake --list-presets=package | sed -n 's/^  "\(.*\)".*$/\1/p') || fail "cannot list the presets"
[ -n "$legs" ] || fail "no package preset on this host"
if [ -n "$only" ]; then
	for leg in $only; do
		grep -qxF -- "$leg" <<<"$legs" || fail "$leg is no package preset of the project on this host: $(paste -sd ' ' <<<"$legs")"
	done
	# In the order of the presets, each once.
	# shellcheck disable=SC2086
	legs=$(grep -xF -- "$(printf '%s\n' $only)" <<<"$legs")
fi
for leg in $legs; do
	[ ! -e "build/$leg" ] || fail "$tree/build/$leg is there before the build"
	step "$leg.configure" "$configured" cmake --preset "$leg"
	# Built from the source package, never from the checkout.
	configured_from=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$unpacked/build/$leg/CMakeCache.txt" 2>/dev/null)
	if [ "$configured_from" != "$unpacked" ]; then
		echo "release: $unpacked/build/$leg/CMakeCache.txt names the source ${configured_from:-of no build}" >&2
		fail "$leg was not configured in the unpacked source package"
	fi
	# Where the tests run under wine (the toolchain found it), the cases
	# run in an emptied environment leave wine no HOME, and it
	# then takes the home from the passwd file; without an entry there it
	# dies of a segmentation fault that names nothing.
	if grep -q '^WINE:FILEPATH=/' "build/$leg/CMakeCache.txt" &&
		! getent passwd "$(id -u)" >/dev/null; then
		fail "$leg runs its tests under wine, which needs the user to have a home in the passwd file; user $(id -u) has no entry there"
	fi
	step "$leg.build" '^(\[([0-9]+)/\2\] |ninja: no work to do\.$)' cmake --build --preset "$leg"
	# Side by side, one a processor: the tests take most of a leg's time.
	step "$leg.test" '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' ctest --preset "$leg" -j "$(nproc)"
	if ! cmake "-DBUILD=build/$leg" -P tests/left-out.cmake >"$scratch/$leg.left-out.log" 2>&1; then
		cat "$scratch/$leg.left-out.log"
		fail "$leg is not released, for not every test ran: $(sed -n 's/^left out: //p' \
			"$scratch/$leg.left-out.log" | paste -sd ';' | sed 's/;/; /g')"
	fi
	step "$leg.package" "$packaged" cpack --preset "$leg"
	take "$leg" "build/$leg"
done
cd "$top" || exit 2
built=$(find build -mindepth 2 -maxdepth 2 -name CMakeCache.txt -newer "$scratch/started" 2>/dev/null)
[ -z "$built" ] || fail "the checkout has builds made while the release ran: $(paste -sd ' ' <<<"$built")"

if [ -z "$only" ]; then
	missing=$(LC_ALL=C comm -23 <(printf '%s\n' "$table") <(printf '%s\n' "$made" | LC_ALL=C sort))
	[ -z "$missing" ] ||
		fail "no leg made what the README's \"Get it\" table names: $(printf '%s\n' "$missing" | paste -sd ' ')"
fi

# The C library's source that each static archive's notices offer, to be
# published beside it.
offers=""
for archive in $made; do
	notices=$scratch/notices/$archive
	mkdir -p "$notices" && (cd "$notices" && LC_ALL=C.UTF-8 cmake -E tar xf "$scratch/set/$archive") ||
		fail "cannot unpack $archive"
	offer=$(find "$notices" -name 'THIRD-PARTY-NOTICES*' -exec cat {} + | tr -d '\r' |
		sed -n 's/^ *"\(apt-get source glibc=.*\)"\.$/\1/p')
	[ -z "$offer" ] || offers="$offers  $archive: glibc ${offer#*=}, \"$offer\"
"
done

# What is released is the commit the release started from.
now=$(asked git rev-parse HEAD) || fail "git names no commit"
[ "$now" = "$commit" ] || fail "HEAD is $now, not $commit, which the release was made from; release again"
dirty=$(asked git status --porcelain --untracked-files=normal) || fail "git cannot read the tree"
[ -z "$dirty" ] || fail "the tree changed while the release ran; release again:
$dirty"

# The provenance record of every file of the set, made last.
# shellcheck disable=SC2086
cmake "-DSET=$scratch/set" "-DVERSION=$version" "-DCOMMIT=$commit" "-DPRESETS=$(echo $legs | tr ' ' ';')" \
	-P cmake/provenance.cmake >"$scratch/provenance.log" 2>&1 ||
	{ cat "$scratch/provenance.log"; fail "cannot write the provenance record"; }
cp "$scratch/set/"* "$dist/" && (cd "$dist" && sha256sum -c --quiet ./*.sha256) &&
	chmod 0755 "$dist" && chmod 0644 "$dist"/* || fail "cannot fill $dist"
released=true
echo "release: $version, in $dist:"
ls "$dist"
if [ -n "$offers" ]; then
	echo "release: publish beside them the source of the C library that each of these holds, as its notices name it:"
	printf '%s' "$offers"
fi
if [ -n "$only" ]; then
	echo "release: of the legs$only only, which is not the whole release; tag none"
elif $retagged; then
	echo "release: v$version is the tag of $commit already, which this release made again; tag nothing"
else
	echo "release: tag the commit released, and push the tag, so that no other commit can be released as $version:"
	echo "git tag -a v$version $commit -m \"tarvel-plinsk $version\""
fi
