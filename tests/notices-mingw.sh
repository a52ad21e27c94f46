#!/bin/sh
# Checks the mingw-w64 runtime's part of the Windows notices, as a
# licence reviewer reads it against the link maps and Debian's copyright
# file of the runtime:
# - the file is ASCII, or UTF-8 with a byte order mark, which Notepad
#   before Windows 10 needs to read it as UTF-8;
# - every object of the runtime that the maps show linked has its source
#   file in the project's table, and every entry of the table for this
#   C runtime is linked; each object's own debug information names that
#   source file, or, for an import library's stubs, their symbols name
#   the library that the definition file made;
# - the notices hold exactly the paragraphs of Debian's copyright file
#   that cover those source files, and the stand-alone text of each
#   licence that a paragraph only names: a linked file that no paragraph
#   covers fails, and so does a paragraph that covers none;
# - its Licence line names exactly the licences of its paragraphs;
# - its listing of the objects, each "  object" and "      from source",
#   is the table's, row by row, for this C runtime;
# - its Version line is that of the one Debian package that holds every
#   linked object, as dpkg-query gives it, and the copyright file read
#   is that package's.
#
# usage: notices-mingw.sh notices-file runtime table copyright objdump ar map-file...
set -u
# Tools' output is read in the C locale, whatever the caller's.
export LC_ALL=C
notices=$1 runtime=$2 table=$3 copyright=$4 objdump=$5 ar=$6
shift 6
failed=0
fail() { echo "${notices##*/}: $*"; failed=1; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

[ -s "$notices" ] || { echo "$notices is missing or empty"; exit 2; }
[ -s "$copyright" ] || { echo "$copyright is missing or empty"; exit 2; }

iconv -f UTF-8 -t UTF-8 "$notices" >/dev/null 2>&1 || fail "is not valid UTF-8"
if LC_ALL=C grep -q "$(printf '[\200-\377]')" "$notices"; then
	[ "$(head -c 3 "$notices" | od -An -tx1 | tr -d ' \n')" = efbbbf ] ||
		fail "is not ASCII and has no byte order mark"
fi
# What follows is read as text of lines ending in LF, without the mark.
tr -d '\r' <"$notices" | sed '1s/^\xef\xbb\xbf//' >"$work/notices"

# Each object of the toolchain that a map shows linked, as archive(member)
# with the archive's path, or the object file's path; GCC's own are the
# GCC runtime library's, which the notices name as a library of its own.
for map do
	sed -n 's|^\(/[^ (]*\.a\)(\([^)]*\))$|\1(\2)|p' "$map"
	sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$map"
done | sort -u | while read -r path; do
	case ${path##*/} in
	libgcc.a\(* | libgcc_eh.a\(* | crtbegin.o | crtend.o) ;;
	*) echo "$path" ;;
	esac
done >"$work/linked"
[ -s "$work/linked" ] || { echo "the map files name no object of the runtime"; exit 2; }

# The table's entries for this C runtime: object pattern and source.
sed -n 's/^\(all\|'"$runtime"'\)  *\([^ ]*\)  *\([^ ]*\)$/\2 \3/p' "$table" >"$work/table"
[ -s "$work/table" ] || { echo "$table has no entry for $runtime"; exit 2; }

# The source of each linked object, confirmed by the object itself.
: >"$work/used"
: >"$work/sources"
while read -r path; do
	name=${path##*/}
	source=$(while read -r pattern file; do
		# shellcheck disable=SC2254
		case $name in $pattern) echo "$pattern $file"; break ;; esac
	done <"$work/table")
	if [ -z "$source" ]; then
		fail "$name is linked in, and $table names no source of it"
		continue
	fi
	echo "${source%% *}" >>"$work/used"
	source=${source#* }
	echo "$source" >>"$work/sources"
	case $path in
	*\)) archive=${path%%(*} member=${path#*(} member=${member%)}
		"$ar" p "$archive" "$member" >"$work/object.o" || exit 2 ;;
	*) cp "$path" "$work/object.o" || exit 2 ;;
	esac
	unit=$("$objdump" --dwarf=info "$work/object.o" 2>/dev/null |
		sed -n 's/^ *<[0-9a-f]*> *DW_AT_name *:.*: \.\/\(.*\)$/\1/p;T;q')
	if [ -n "$unit" ]; then
		[ "$unit" = "$source" ] || fail "$name is built from $unit, and $table says $source"
		continue
	fi
	# An import library's stub names the library made from a definition
	# file, as __head_lib32_<library>_a, with - as _.
	library=lib$(basename "$source" | sed 's/\.def\(\.in\)\{0,1\}$//; s/-/_/g')
	"$objdump" -t "$work/object.o" | grep -Eq "__(head_)?lib32_${library}(_def)?_a(_iname)?$" ||
		fail "$name names neither its source nor the import library $library of $source"
done <"$work/linked"
while read -r pattern file; do
	grep -qxF "$pattern" "$work/used" ||
		fail "$table names $pattern ($file) for $runtime, which is not linked in"
done <"$work/table"

# The paragraphs, each on one line with \001 for its line ends, that
# Debian's copyright file gives for the linked sources: as the format
# has it, the last paragraph that matches a file, and also each earlier
# one that names the file by its own path; then the stand-alone text of
# each licence that a paragraph names without one.
sort -u -o "$work/sources" "$work/sources"
awk -v sources="$work/sources" '
	function glob(pattern) {
		gsub(/[.+()^$|]/, "\\\\&", pattern)
		gsub(/\*/, ".*", pattern)
		gsub(/\?/, ".", pattern)
		return "^" pattern "$"
	}
	# one line, with \001 for its line ends
	function out(paragraph) {
		gsub(/\n/, "\001", paragraph)
		print paragraph
	}
	BEGIN { RS = "" }
	/^Files:/ {
		files[++count] = $0
		text = $0
		sub(/\nCopyright:.*/, "", text)
		sub(/^Files:/, "", text)
		globs[count] = text
		next
	}
	/^License:/ {
		name = $0
		sub(/^License:[ \t]*/, "", name)
		sub(/\n.*/, "", name)
		standalone[name] = $0
	}
	END {
		RS = "\n"
		while ((getline source <sources) > 0) {
			last = 0
			for (i = 1; i <= count; i++) {
				n = split(globs[i], each, /[ \t\n]+/)
				for (j = 1; j <= n; j++) {
					if (each[j] == "" || source !~ glob(each[j])) continue
					last = i
					if (each[j] == source) chosen[i] = 1
				}
			}
			if (last) chosen[last] = 1
			else print "uncovered " source > "/dev/stderr"
		}
		for (i = 1; i <= count; i++) {
			if (!(i in chosen)) continue
			out(files[i])
			if (files[i] ~ /\nLicense:[^\n]*\n[ \t]/) continue
			names = files[i]
			sub(/.*\nLicense:[ \t]*/, "", names)
			sub(/\n.*/, "", names)
			n = split(names, each, / and | or |, /)
			for (j = 1; j <= n; j++) needed[each[j]] = 1
		}
		for (name in needed) out(standalone[name])
	}' "$copyright" 2>"$work/uncovered" | sort >"$work/expected"
sed 's/^uncovered /no paragraph of Debian'"'"'s copyright file covers /' "$work/uncovered" |
	grep . && failed=1

# The mingw-w64 section of the notices, and its paragraphs.
awk '/^Library: / { inside = ($0 == "Library: mingw-w64 runtime") } inside' "$work/notices" \
	>"$work/section"
[ -s "$work/section" ] || { fail "has no section Library: mingw-w64 runtime"; exit 1; }
grep -v '^--*$' "$work/section" | awk 'BEGIN { RS = "" } /^(Files|License):/ {
	gsub(/\n/, "\001"); print }' | sort >"$work/held"
[ -s "$work/held" ] || fail "holds no paragraph of Debian's copyright file"

comm -13 "$work/held" "$work/expected" | cut -d "$(printf '\001')" -f 1 | while read -r line; do
	echo "${notices##*/} leaves out the paragraph \"$line\" that covers linked code"
done | grep . && failed=1
comm -23 "$work/held" "$work/expected" | cut -d "$(printf '\001')" -f 1 | while read -r line; do
	echo "${notices##*/} holds the paragraph \"$line\", which covers no linked code"
done | grep . && failed=1

# The Licence line against the licences that the paragraphs name.
named=$(sed -n 's/^Licence: //p' "$work/section" | sed 's/, /\n/g' | sort)
[ -n "$named" ] || fail "names no licence of the mingw-w64 runtime"
held=$(tr '\001' '\n' <"$work/held" | sed -n 's/^License: *//p' |
	sed 's/ and /\n/g; s/ or /\n/g; s/, /\n/g' | sort -u)
[ "$named" = "$held" ] ||
	fail "names the licences '$(echo $named)' of the mingw-w64 runtime; its paragraphs name '$(echo $held)'"

# The listing of the objects, read back against the table.
awk '/^of an import library.s stubs\):$/ { inside = 1; next }
	inside && /^$/ { if (seen) exit; next }
	inside { seen = 1; print }' "$work/section" >"$work/listing"
while read -r object file; do
	printf '  %s\n      from %s\n' "$object" "$file"
done <"$work/table" >"$work/listed"
cmp -s "$work/listed" "$work/listing" ||
	fail "lists the objects otherwise than $table for $runtime (< table, > notices):
$(diff "$work/listed" "$work/listing")"

# The Version line, read back against dpkg: the package that holds each
# linked object, its version, its upstream part and its source.
dpkg=$(dirname "$0")/dpkg.sh
if ! package=$(sed 's/(.*//' "$work/linked" | xargs "$dpkg" owner); then
	fail "the linked objects come from more than one package, or none"
else
	line=$("$dpkg" version "$package") || exit 2
	said=$(grep '^Version: ' "$work/section")
	[ "$said" = "$line" ] || fail "says '$said', dpkg-query gives '$line'"
	[ "$copyright" -ef "/usr/share/doc/$package/copyright" ] ||
		fail "is read from $copyright, not from the copyright file of $package"
fi

# Written out here as well: none of the GPL or LGPL paragraphs, which
# cover headers, tools and libraries that are not linked, and Keith
# Marshall's notice of mingw_pformat.
grep -Eq '^License: L?GPL' "$work/section" && fail "holds a GPL or LGPL paragraph"
grep -q '^Copyright: Keith Marshall$' "$work/section" &&
	grep -q '^       mingw-w64-crt/stdio/mingw_pformat\.\*$' "$work/section" ||
	fail "lacks Keith Marshall's notice of mingw_pformat"
exit $failed
