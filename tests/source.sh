#!/bin/sh
# Makes the source package as a packager may, under umask 077 below a
# directory named build, and checks it, and every way it is refused:
# each refusal names the files and leaves no archive and no checksum.
#
# In a checkout, from a clone of it, at a commit of its own whose author
# and committer times differ: the package holds exactly what the commit
# holds, each file owned by root with git's mode and dated the
# committer's time, and SOURCE, which records the commit, its committer's
# time and each file's checksum; made
# again from the package unpacked with fresh file times, in a plain
# folder and inside another git checkout, it comes out byte for byte
# the same. A caller's SOURCE_DATE_EPOCH dates the entries, not what
# SOURCE records. A tracked file missing or changed, or a tree that is
# no checkout and no package, is refused, the programs' package too.
#
# In an unpacked source package: the tree is what its SOURCE records,
# and a copy of it makes a package of exactly those files; a changed
# file is refused.
#
# usage: source.sh cmake cpack source work-dir version checkout|package
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
cmake=$1 cpack=$2 source=$3 work=$4 version=$5 origin=$6
top=tarvel-plinsk-$version-Source
name=$top.tar.gz
umask 077
# The times come from the commit, as they do where nobody sets one.
unset SOURCE_DATE_EPOCH
rm -rf "$work" && mkdir -p "$work/build" || exit 2
failed=0
fail() { echo "$*"; failed=1; }
log=$work/log

# Configures TREE into BUILD, quietly.
configure() {
	"$cmake" -S "$1" -B "$2" -DBUILD_TESTING=OFF >"$log" 2>&1 || { cat "$log"; exit 2; }
}
# Makes the source package of the tree configured into BUILD, or the
# package that CPack's configuration CONFIG makes, from a folder outside
# the tree, so that nothing is taken from where CPack runs.
package() { (cd / && "$cpack" --config "$1/${2:-CPackSourceConfig.cmake}" -B "$1") >"$log" 2>&1; }
# The package in BUILD, of CPack's configuration CONFIG or the source
# package, must not be made, and cpack must say SAID.
refused() {
	into=$1 what=$2 said=$3
	if package "$into" "${4:-}"; then
		fail "with $what, the package was made"
	# CMake wraps the lines of an error.
	elif ! tr -s ' \n' '  ' <"$log" | grep -qF -- "$said"; then
		fail "with $what, cpack did not say '$said':
$(cat "$log")"
	fi
	for left in "$into"/*.tar.gz "$into"/*.sha256; do
		[ ! -e "$left" ] || fail "with $what, ${left##*/} is left behind"
	done
}
# Mode, owner and path of every entry of the package in BUILD, sorted.
held() { tar --numeric-owner -tvzf "$1/$name" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort; }
# The same, as the file lines of a SOURCE record on standard input say.
recorded() {
	{
		echo "-rw-r--r-- 0/0 $top/SOURCE"
		sed -n "s|^file 100644 [0-9a-f]* |-rw-r--r-- 0/0 $top/|p; s|^file 100755 [0-9a-f]* |-rwxr-xr-x 0/0 $top/|p"
	} | LC_ALL=C sort
}
same() {
	cmp -s "$2" "$3" || fail "$1 (< expected, > made):
$(diff "$2" "$3")"
}

if [ "$origin" = checkout ]; then
	tree=$work/build/tree build=$work/build/tree/build/out
	git clone -q "$source" "$tree" || exit 2
	# A commit whose author and committer times differ: the time that
	# SOURCE records, and every build's epoch, is the committer's.
	GIT_AUTHOR_DATE='@1767225600 +0000' GIT_COMMITTER_DATE='@1798761600 +0000' \
		git -C "$tree" -c user.name=test -c user.email=test@tarvel-plinsk.invalid \
		commit -q --allow-empty -m "authored in 2026, committed in 2027" || exit 2
	configure "$tree" "$build"
	package "$build" || { cat "$log"; exit 1; }
	(cd "$build" && sha256sum -c --quiet "$name.sha256") || fail "$name.sha256 does not match"

	# What SOURCE must say, from git itself: the commit, its time, and
	# each file of it with its mode and the checksum of its contents.
	git -C "$tree" log -1 --format='commit %H%ntime %ct' >"$work/SOURCE"
	git -C "$tree" ls-tree -r HEAD | while read -r mode type object path; do
		[ "$type" = blob ] || { echo "not a file: $path"; continue; }
		sum=$(git -C "$tree" cat-file blob "$object" | sha256sum)
		echo "file $mode ${sum%% *} $path"
	done >>"$work/SOURCE"
	[ "$(grep -c '^file ' "$work/SOURCE")" -gt 1 ] || fail "git lists no files of the commit"
	tar -xzOf "$build/$name" "$top/SOURCE" >"$work/SOURCE.held" 2>"$log" || cat "$log"
	same "$top/SOURCE is not the commit's record" "$work/SOURCE" "$work/SOURCE.held"
	sed -n 2p "$work/SOURCE.held" | grep -qx 'time 1798761600' ||
		fail "$top/SOURCE records '$(sed -n 2p "$work/SOURCE.held")', not the committer's time 1798761600"
	dates=$(TZ=UTC tar --full-time -tvzf "$build/$name" | awk '{ print $4, $5 }' | sort -u)
	[ "$dates" = "2027-01-01 00:00:00" ] ||
		fail "$name is dated '$dates', not the committer's time, 2027-01-01 00:00:00"
	recorded <"$work/SOURCE" >"$work/listed"
	held "$build" >"$work/held"
	same "$name differs from what the commit holds" "$work/listed" "$work/held"

	# Unpacked with the time of unpacking on every file, in a plain
	# folder and in another checkout, whose commit is none of its own.
	mkdir -p "$work/plain" "$work/other" &&
		git -C "$work/other" init -q &&
		git -C "$work/other" -c user.name=test -c user.email=test@tarvel-plinsk.invalid \
			commit -q --allow-empty -m other || exit 2
	# The plain folder is one where git looks for no checkout above it,
	# since this one is below the checkout under test.
	for place in plain other; do
		unpacked=$work/$place/$top where="a plain folder" ceiling=$work/plain
		[ $place = plain ] || where="another git checkout" ceiling=
		tar -m -xzf "$build/$name" -C "$work/$place" || exit 2
		GIT_CEILING_DIRECTORIES=$ceiling
		export GIT_CEILING_DIRECTORIES
		[ $place = other ] || ! git -C "$unpacked" rev-parse --git-dir >/dev/null 2>&1 ||
			fail "git finds a checkout above the plain folder"
		configure "$unpacked" "$unpacked/build/out"
		if ! package "$unpacked/build/out"; then
			fail "the package unpacked in $where cannot make itself again:
$(cat "$log")"
		elif ! cmp "$build/$name" "$unpacked/build/out/$name"; then
			fail "the package unpacked in $where makes another package"
		fi
	done
	unset GIT_CEILING_DIRECTORIES
	echo changed >>"$unpacked/NEWS"
	refused "$unpacked/build/out" "a file changed after unpacking" \
		"the tree differs from what its SOURCE records in NEWS"
	sed -i '3,$d' "$unpacked/SOURCE"
	refused "$unpacked/build/out" "a SOURCE of no files" "SOURCE records no files"

	# A caller's epoch dates the entries, and SOURCE still records the
	# commit's time.
	(SOURCE_DATE_EPOCH=1000000000 && export SOURCE_DATE_EPOCH && package "$build") || { cat "$log"; exit 1; }
	tar -xzOf "$build/$name" "$top/SOURCE" | sed -n 2p | grep -qx 'time 1798761600' ||
		fail "made with SOURCE_DATE_EPOCH set, $top/SOURCE does not record the committer's time 1798761600"
	dates=$(TZ=UTC tar --full-time -tvzf "$build/$name" | awk '{ print $4, $5 }' | sort -u)
	[ "$dates" = "2001-09-09 01:46:40" ] ||
		fail "made with SOURCE_DATE_EPOCH=1000000000, $name is dated '$dates', not 2001-09-09 01:46:40"
	grep -Eq '"timestamp" *: *"2001-09-09T01:46:40Z"' "$build/$name.cdx.json" ||
		fail "made with SOURCE_DATE_EPOCH=1000000000, $name.cdx.json is not dated 2001-09-09T01:46:40Z: $(grep -Eo '"timestamp" *: *"[^"]*"' "$build/$name.cdx.json")"

	rm "$tree/NEWS"
	refused "$build" "NEWS missing" "the tree differs from its commit in NEWS"
	git -C "$tree" checkout -q NEWS && echo changed >>"$tree/README.md"
	refused "$build" "README.md changed" "the tree differs from its commit in README.md"
	git -C "$tree" checkout -q README.md && echo odd >"$tree/an odd name" &&
		git -C "$tree" add "an odd name" &&
		git -C "$tree" -c user.name=test -c user.email=test@tarvel-plinsk.invalid \
			commit -q -m "an odd name" || exit 2
	refused "$build" "a file name that SOURCE cannot record" \
		"of other characters than A-Z, a-z, 0-9 and ._+/-: an odd name"
	git -C "$tree" reset -q --hard HEAD~1 && mv "$tree/.git" "$work/git"
	refused "$build" "no git checkout" "is neither the top of a git checkout nor an unpacked source package"
	# Nor does it make a binary package, whose bill of materials would
	# name no commit.
	no_commit="no commit to name in its bill of materials: $tree is neither a git checkout with a commit nor an unpacked source package"
	"$cmake" --build "$build" >"$log" 2>&1 || { cat "$log"; exit 2; }
	refused "$build" "no git checkout, the programs packaged" "$no_commit" CPackConfig.cmake
	git -C "$tree" init -q || exit 2
	refused "$build" "a checkout of no commit" "git names no commit of $tree"
	refused "$build" "a checkout of no commit, the programs packaged" "$no_commit" CPackConfig.cmake
else
	# The tree itself against its record, read by sha256sum and test.
	record=$source/SOURCE
	sed -n 's/^file [0-9]* \([0-9a-f]*\) \(.*\)$/\1  \2/p' "$record" >"$work/sums"
	[ -s "$work/sums" ] || fail "SOURCE records no files"
	(cd "$source" && sha256sum -c --quiet --strict) <"$work/sums" ||
		fail "the tree differs from what SOURCE records"
	sed -n 's/^file \([0-9]*\) [0-9a-f]* \(.*\)$/\1 \2/p' "$record" | while read -r mode path; do
		case $mode in
		100755) [ -x "$source/$path" ] || echo "$path is not executable, as SOURCE records" ;;
		*) [ ! -x "$source/$path" ] || echo "$path is executable, against SOURCE" ;;
		esac
	done | grep . && failed=1
	sed -n '1{/^commit [0-9a-f]\{40\}$/!p}; 2{/^time [0-9][0-9]*$/!p}' "$record" | grep . &&
		fail "SOURCE does not begin with the commit and its time"

	# A copy of exactly the recorded files makes the package of them.
	tree=$work/build/tree build=$work/build/tree/build/out
	sed -n 's/^file [0-9]* [0-9a-f]* //p' "$record" | while read -r path; do
		mkdir -p "$(dirname "$tree/$path")" && cp -p "$source/$path" "$tree/$path" || exit 2
	done || exit 2
	cp "$record" "$tree/SOURCE" || exit 2
	configure "$tree" "$build"
	package "$build" || { cat "$log"; exit 1; }
	recorded <"$record" >"$work/listed"
	held "$build" >"$work/held"
	same "$name differs from what SOURCE records" "$work/listed" "$work/held"
	tar -xzOf "$build/$name" "$top/SOURCE" | cmp - "$record" || fail "$top/SOURCE is not the tree's"
	echo changed >>"$tree/NEWS"
	refused "$build" "a file changed" "the tree differs from what its SOURCE records in NEWS"
fi
exit $failed
