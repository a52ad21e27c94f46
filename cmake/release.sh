#!/usr/bin/env bash
# Makes the release of the commit checked out, into dist/ at the top of
# the checkout: the source package, made from the commit; then every
# release leg, built, tested and packaged from that package unpacked in
# a folder of its own, each in an empty build directory, so that the
# release proves the source package whole. Each leg must make exactly
# one archive that the README's "Get it" table names, and all of them
# together with the source package must be the whole table. dist/ is
# emptied first and filled only once every leg has passed: it then
# holds those files, each with its .sha256, and nothing else.
#
# The legs are the package presets that this host offers.
#
# usage: cmake/release.sh
set -u -o pipefail
cd "$(dirname "$0")/.." || exit 2
top=$PWD
dist=$top/dist

fail() {
	echo "release: $*" >&2
	exit 1
}

# Whatever happens, no earlier release set is left.
rm -rf "$dist" && mkdir "$dist" || fail "cannot empty $dist"
checkout=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$checkout" -ef "$top" ] ||
	fail "$top is not the top of a git checkout"
dirty=$(git status --porcelain --untracked-files=normal) || fail "git cannot read the tree"
if [ -n "$dirty" ]; then
	fail "the tree is not its commit; commit, or remove, or ignore these first:
$dirty"
fi

scratch=$(mktemp -d) || fail "no scratch directory"
trap 'rm -rf "$scratch"' EXIT
# Runs a step into its log, shown when it fails.
step() {
	local name=$1
	shift
	echo "release: $name"
	"$@" >"$scratch/$name.log" 2>&1 || {
		cat "$scratch/$name.log"
		fail "$name failed; its log is above"
	}
}

legs=$(cmake --list-presets=package | sed -n 's/^  "\(.*\)".*$/\1/p') || fail "cannot list the presets"
[ -n "$legs" ] || fail "no package preset on this host"

# The source package, from the commit.
step source cmake -S "$top" -B "$scratch/source" -DBUILD_TESTING=OFF
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$scratch/source/CPackSourceConfig.cmake")
[ -n "$version" ] || fail "no version in the source package's configuration"
step source.package cpack --config "$scratch/source/CPackSourceConfig.cmake" -B "$scratch/source/out"

# The release set as the README's table names it.
table=$(sed -n '/^## Get it$/,/^## /s/^| `\([^`]*\)` |.*$/\1/p' README.md | sed "s/VERSION/$version/g" | sort)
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
	[ "$(printf '%s\n' "$archive" | wc -l)" = 1 ] || fail "$leg made more than one archive:
$archive"
	grep -qxF -- "$archive" <<<"$table" || fail "$leg made $archive, which the README's \"Get it\" table does not name"
	grep -qxF -- "$archive" <<<"$made" && fail "$leg made $archive, which another leg made already"
	(cd "$directory" && sha256sum -c --quiet "$archive.sha256") || fail "$leg: $archive.sha256 does not match"
	made=$(printf '%s\n%s' "$made" "$archive" | sed '/^$/d')
	cp "$directory/$archive" "$directory/$archive.sha256" "$scratch/set/" || fail "cannot keep $archive"
}
mkdir "$scratch/set" || exit 2
workflow() (cd "$tree" && cmake --workflow --preset "$1")
take source "$scratch/source/out"

tree=$scratch/unpacked/tarvel-plinsk-$version-Source
mkdir "$scratch/unpacked" && tar -xzf "$scratch/source/out/tarvel-plinsk-$version-Source.tar.gz" \
	-C "$scratch/unpacked" || fail "cannot unpack the source package"
[ -f "$tree/CMakePresets.json" ] || fail "the source package holds no tarvel-plinsk-$version-Source/CMakePresets.json"
for leg in $legs; do
	[ ! -e "$tree/build/$leg" ] || fail "$tree/build/$leg is there before the build"
	step "$leg" workflow "$leg"
	take "$leg" "$tree/build/$leg"
done

missing=$(comm -23 <(printf '%s\n' "$table") <(printf '%s\n' "$made" | sort))
[ -z "$missing" ] || fail "no leg made what the README's \"Get it\" table names:
$missing"

cp "$scratch/set/"* "$dist/" && (cd "$dist" && sha256sum -c --quiet ./*.sha256) || {
	rm -rf "$dist" && mkdir "$dist"
	fail "cannot fill $dist"
}
echo "release: $version, in $dist:"
ls "$dist"
