#!/bin/sh
# Reads the bill of materials of a release archive, ARCHIVE.cdx.json
# beside it, back against the archive and the machine that built it,
# never against what the build made of them:
#   - its own .sha256 holds, and the archive's SHA-256 in it is the
#     archive's and that of the archive's .sha256;
#   - the archive is tarvel-plinsk VERSION under the MIT licence, built
#     from the commit of SOURCE-DIR (git's, or what its SOURCE records),
#     dated by that commit's time (or a caller's SOURCE_DATE_EPOCH),
#     with a serial number that is the name-based UUID of what else it
#     says;
#   - every file of the archive (of a .deb, what it installs) is listed
#     with its real SHA-256, and nothing else;
#   - it names its makers: the project as supplier and manufacturer,
#     the build as its phase, and as tools the Debian packages of the
#     CMake that ran it, of the archivers and of the build tool that
#     built the programs (ninja or make, as the generator has it), each
#     at dpkg's
#     version with its .deb's SHA-256 as apt's lists give it;
#   - the packages linked in statically are exactly the owners, as
#     dpkg -S gives them, of the objects that the link maps show, each
#     with dpkg's version and architecture, its package URL (with the
#     distribution that os-release names and the source package), the
#     .deb's SHA-256 as apt's lists give it, Debian as supplier, the
#     copyright lines of its copyright file, and the source package it
#     was built from (and the sources that a cross package's
#     Built-Using names), each in its relation;
#   - each one's licence is what Debian's copyright file gives it: the
#     C library's and libgcc's as the notices' tests read them, and the
#     mingw-w64 runtime's licences those of its paragraphs, each
#     carrying the paragraphs, as the archive's notices hold them;
#   - what the programs need at run time is exactly what a .deb's
#     Depends names, at no version but the range it allows, and not
#     part of the package, or else a Windows program's imports (parts
#     of Windows, supplied by Microsoft) or an ELF program's NEEDED
#     entries;
#   - the graph: every component has its entry, the archive depends on
#     its files, each program on the libraries linked into it and on
#     what it needs at run time, and nothing else on anything;
#   - the compilers it names are the packages of the compiler and of
#     the programs it runs, each named once by its package URL, with
#     dpkg's version.
# The source package's lists no library and no compiler.
#
# With "faults", the same check is run on copies of the bill of
# materials with one fault planted at a time, and must fail on each.
#
# usage: sbom.sh check|faults WORK ARCHIVE VERSION SOURCE-DIR COMPILER TOOL CMAKE BUILDER [MAP...]
#   TOOL     readelf for ELF programs, objdump for Windows ones
#   BUILDER  the program that built them; - for the source package
set -u
# Tools' output is read untranslated, whatever the caller's locale; in
# UTF-8, since CMake's tar opens no path with letters beyond ASCII in C.
export LC_ALL=C.UTF-8
mode=$1 work=$2 archive=$3 version=$4 source=$5 compiler=$6 tool=$7 cmake=$8 builder=$9
shift 9
failed=0
fail() { echo "${bom##*/}: $*"; failed=1; }

bom=$archive.cdx.json
name=${archive##*/}
[ -s "$bom" ] || { echo "$bom is missing or empty"; exit 2; }
jq -e . "$bom" >/dev/null || { echo "$bom is not JSON"; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 2

# The same list on both sides, or a failure naming what differs.
same() {
	printf '%s\n' "$2" | sed '/^$/d' | LC_ALL=C sort >"$work/expected"
	printf '%s\n' "$3" | sed '/^$/d' | LC_ALL=C sort >"$work/listed"
	cmp -s "$work/expected" "$work/listed" ||
		fail "$1, as they must be (<) and as listed (>):
$(diff "$work/expected" "$work/listed")"
}
# The purl format's percent-encoding of a name, version or qualifier.
encode() { printf %s "$1" | sed 's/%/%25/g; s/+/%2B/g; s/:/%3A/g; s/@/%40/g; s/?/%3F/g; s/&/%26/g; s/=/%3D/g; s|/|%2F|g'; }
# The distribution as os-release names it, where the system keeps it.
release=/etc/os-release
[ -e "$release" ] || release=/usr/lib/os-release
distro=$(. "$release" && echo "$ID-$VERSION_ID") || exit 2
# A package URL of Debian's, written here from the purl format's rule:
# NAME VERSION (or none) ARCH and the source package "SOURCE VERSION",
# named where it differs, with its version where that differs too.
purl() {
	upstream=${4%% *} upstream_version=${4#* }
	[ -z "$2" ] || [ "$upstream_version" = "$2" ] || upstream="$upstream@$upstream_version"
	printf 'pkg:deb/debian/%s%s?arch=%s&distro=%s%s\n' "$(encode "$1")" "${2:+@$(encode "$2")}" "$3" "$distro" \
		"$([ -z "$4" ] || [ "$upstream" = "$1" ] || echo "&upstream=$(encode "$upstream")")"
}
# The SHA-256 of the .deb of NAME:ARCH VERSION, as apt's lists give it;
# kept for the next check of the same machine, since apt takes a second.
cache=$work.apt
mkdir -p "$cache" || exit 2
deb_sum() {
	[ -s "$cache/$1=$2" ] ||
		LC_ALL=C apt-cache show "$1=$2" 2>/dev/null </dev/null | sed -n 's/^SHA256: //p' | head -n 1 >"$cache/$1=$2"
	grep . "$cache/$1=$2" || echo "(apt gives no SHA-256 of $1 $2)"
}
# The copyright lines of package $1's copyright file, each once, on one
# line with | between them.
copyright_of() {
	grep -E '^[[:space:]]*Copyright(:|[[:space:]]+(\(C\)|\(c\)|©|[0-9]))' "/usr/share/doc/$1/copyright" |
		sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | awk '!seen[$0]++' | paste -sd '|'
}
# Name, version, package URL, hash, copyright and sources of each Debian
# package, one line each, as dpkg, apt and Debian's files give them:
# NAME[:ARCH] a line of standard input.
debian_facts() {
	while read -r instance; do
		fields=$(dpkg-query -W -f='${Package} ${Version} ${Architecture}|${source:Package} ${source:Version}|${Built-Using}' "$instance") ||
			{ echo "dpkg knows no $instance" >&2; exit 2; }
		# The three fields, split as words.
		# shellcheck disable=SC2086
		set -- ${fields%%|*}
		sources=${fields#*|}
		built_using=${sources#*|}
		sources=${sources%%|*}
		# Each source that the Built-Using field names, in its order, with
		# its package URL as a source package's.
		built=$(printf '%s\n' "$built_using" | tr ',' '\n' |
			sed -n 's/^ *\([^ ]*\) (= \([^)]*\))$/\1 \2/p' | while read -r used used_version; do
				printf ' and %s %s %s (Built-Using)' "$used" "$used_version" "$(purl "$used" "$used_version" source "")"
			done)
		echo "$1 $2 $(purl "$1" "$2" "$3" "$sources") $(deb_sum "$1:$3" "$2") Debian [$(copyright_of "$1")] from $sources $(purl "${sources%% *}" "${sources#* }" source "") (source package)$built"
	done
}
# The name-based UUID (version 5, SHA-1) of the name $1 in RFC 4122's
# URL namespace, 6ba7b811-9dad-11d1-80b4-00c04fd430c8.
uuid5() {
	hex=$({ printf '\153\247\270\021\235\255\021\321\200\264\000\300\117\324\060\310' &&
		printf %s "$1"; } | sha1sum | cut -c1-32)
	variant=$(printf %x $(((0x$(printf %s "$hex" | cut -c17) & 3) | 8)))
	printf '%s\n' "$hex" | sed "s/^\(.\{8\}\)\(.\{4\}\).\(.\{3\}\).\(.\{3\}\)\(.*\)$/\1-\2-5\3-$variant\4-\5/"
}
# The serial number of the bill $1: the UUID of what it says after its
# first two lines, the format's and the serial number's.
serial_of() { echo "urn:uuid:$(uuid5 "tarvel-plinsk:$(tail -n +3 "$1" | sha256sum | cut -d' ' -f1)")"; }
listed_libraries() {
	jq -r --arg linked "$1" '.. | objects | select(.type? == "library" and has("bom-ref"))
		| select(any(.properties[]?; .name == "tarvel-plinsk:linked" and .value == $linked))
		| "\(.name) \(.version) \(.purl) \([.hashes[]? | select(.alg == "SHA-256").content] | join(",")) \(.supplier.name) [\(.copyright // "" | split("\n") | join("|"))] from \([.pedigree.ancestors[]? | "\(.name) \(.version) \(.purl) (\([.properties[]? | select(.name == "tarvel-plinsk:relation").value] | join(",")))"] | join(" and "))"' "$bom"
}
# The licence that Debian's copyright file $1 gives the library it is
# of, as an SPDX expression, read as the notices' tests read it: the
# C library's and libgcc's sentences; else empty.
licence_of() {
	text=$(tr -s ' \n\t' '   ' <"$1")
	case $text in
	*"The following runtime libraries are licensed under the terms of the GNU General Public License (v"*)
		printf '%s\n' "$text" | sed -n 's/.*The following runtime libraries are licensed under the terms of the GNU General Public License (v\([0-9][0-9]*\) or later) with version \([0-9.]*[0-9]\) of the GCC Runtime Library Exception (included in this file): - libgcc .*/GPL-\1.0-or-later WITH GCC-exception-\2/p' ;;
	*"GNU Lesser General Public License as published by the Free Software Foundation; either version 2.1 of the License, or (at your option) any later version"*)
		echo LGPL-2.1-or-later ;;
	esac
}
# The paragraphs of a machine-readable copyright file's text on standard
# input, as the licences each one names: "NAME" per paragraph.
paragraph_licences() { sed -n 's/^License:[[:space:]]*\(.*\)$/\1/p'; }
check() {
	(cd "$(dirname "$bom")" && sha256sum -c --quiet "$name.cdx.json.sha256") ||
		fail "its .sha256 does not hold"
	sum=$(sha256sum <"$archive" | cut -d' ' -f1)
	[ "$(cat "$archive.sha256")" = "$sum  $name" ] || fail "$name.sha256 is not the archive's SHA-256"
	same "the archive's digests" "$sum" "$(jq -r '.metadata.component.hashes[] | select(.alg == "SHA-256").content' "$bom")"

	if [ -d "$source/.git" ]; then
		commit=$(git -C "$source" rev-parse HEAD) && epoch=$(git -C "$source" log -1 --format=%ct) || exit 2
	else
		commit=$(sed -n 's/^commit //p' "$source/SOURCE") && epoch=$(sed -n 's/^time //p' "$source/SOURCE")
	fi
	# A caller's SOURCE_DATE_EPOCH dates it instead, as it dates the archive.
	epoch=${SOURCE_DATE_EPOCH:-$epoch}
	time=$(TZ=UTC date -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ) || exit 2
	same "the head" "CycloneDX 1.6 1 $time $name $version MIT $name $commit" \
		"$(jq -r '"\(.bomFormat) \(.specVersion) \(.version) \(.metadata.timestamp)", (.metadata.component
			| "\(.name) \(.version) \([.licenses[].expression] | join(","))",
			  "\([.properties[] | select(.name == "tarvel-plinsk:archive").value] | join(","))",
			  "\([.pedigree.commits[].uid] | join(","))")' "$bom" | paste -sd ' ')"
	# Its own package URL and reference, of this archive alone; made by the
	# project, in the build.
	archive_purl="pkg:generic/tarvel-plinsk@$version?file_name=$(encode "$name")"
	same "the archive's identity and makers" \
		"$archive_purl $archive_purl tarvel-plinsk project tarvel-plinsk project tarvel-plinsk project tarvel-plinsk project build" \
		"$(jq -r '.metadata | "\(.component.purl) \(.component."bom-ref") \(.component.supplier.name) \(.component.manufacturer.name) \(.supplier.name) \(.manufacturer.name) \([.lifecycles[].phase] | join(","))"' "$bom")"
	jq -r .serialNumber "$bom" | grep -Eqx 'urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}' ||
		fail "its serial number $(jq .serialNumber "$bom") is no name-based (version 5) UUID"
	[ "$(jq -r .serialNumber "$bom")" = "$(serial_of "$bom")" ] ||
		fail "its serial number $(jq .serialNumber "$bom") is not the UUID of what it says, $(serial_of "$bom")"
	# Every component, and the archive, has its one entry in the graph,
	# and the graph names no other.
	ref=$(jq -r '.metadata.component."bom-ref"' "$bom")
	same "the dependencies' subjects" "$(jq -r '.metadata.component."bom-ref", (.components[] | .. | objects | ."bom-ref"? // empty)' "$bom")" \
		"$(jq -r '.dependencies[].ref' "$bom")"
	same "the references the graph depends on, each a component's" "" \
		"$(jq -r '[.. | objects | ."bom-ref"? // empty] as $refs | .dependencies[].dependsOn[] | select(. as $ref | $refs | index($ref) | not)' "$bom")"
	# The archive depends on its files.
	same "the archive's dependencies" "$(jq -r '.components[] | select(.type == "file") | ."bom-ref"' "$bom")" \
		"$(jq -r --arg ref "$ref" '.dependencies[] | select(.ref == $ref) | .dependsOn[]' "$bom")"

	# The files, as the archive holds them.
	unpacked=$work/unpacked
	mkdir -p "$unpacked" && (cd "$unpacked" && "$cmake" -E tar xf "$archive") || exit 2
	root=$unpacked prefix=""
	case $name in *.deb)
		root=$work/data prefix=/
		mkdir -p "$root" "$work/control" &&
			(cd "$root" && "$cmake" -E tar xf "$unpacked"/data.tar.*) &&
			(cd "$work/control" && "$cmake" -E tar xf "$unpacked"/control.tar.*) || exit 2 ;;
	esac
	files=$(cd "$root" && find . -type f | sed 's|^\./||' | while read -r file; do
		echo "$(sha256sum <"$file" | cut -d' ' -f1)  $prefix$file"; done)
	[ -n "$files" ] || { echo "$name holds no file"; exit 2; }
	same "the files" "$files" \
		"$(jq -r '.components[] | select(.type == "file") | "\(.hashes[] | select(.alg == "SHA-256").content)  \(.name)"' "$bom")"

	# Linked in statically: the owners of what the maps show linked.
	static=""
	if [ $# -gt 0 ]; then
		objects=$(for map do
			sed -n 's|^\(/[^ (]*\.a\)(.*$|\1|p; s|^LOAD \(/.*\.o\)$|\1|p' "$map"; done | sort -u)
		[ -n "$objects" ] || { echo "the maps name nothing linked"; exit 2; }
		static=$(printf '%s\n' "$objects" | xargs readlink -f | sort -u | xargs dpkg-query -S |
			sed 's/: .*//' | sort -u | debian_facts) || exit 2
	fi
	same "the packages linked in statically" "$static" "$(listed_libraries statically)"

	# Each one's licence, as its copyright file gives it.
	expected=$(jq -r '.components[] | select(.type == "library" and (.licenses[0].expression? // null) != null and .scope != "excluded") | .name' "$bom" |
		while read -r package; do
			echo "$package $(licence_of "/usr/share/doc/$package/copyright")"
		done)
	same "the libraries' licences, as their copyright files give them" "$expected" \
		"$(jq -r '.components[] | select(.type == "library" and (.licenses[0].expression? // null) != null and .scope != "excluded") | "\(.name) \(.licenses[0].expression)"' "$bom")"
	# Licences that SPDX has no expression of: each named as the notices
	# name it, carrying the paragraphs of Debian's file that name it, as
	# the notices hold them.
	named=$(jq -r '.components[] | select(any(.licenses[]?; .license)) | .name' "$bom")
	if [ -n "$named" ]; then
		notices=$(find "$root" -type f -name 'THIRD-PARTY-NOTICES*' | head -n 1)
		[ -n "$notices" ] || { echo "$name holds no notices to read licences against"; exit 2; }
		# Its paragraphs, the rules between its parts their bounds too.
		tr -d '\r' <"$notices" | sed 's/^-\{20,\}$//' | awk 'BEGIN { RS = "" } { gsub("\n", "|"); print }' |
			LC_ALL=C sort -u >"$work/paragraphs"
		said=$(tr -d '\r' <"$notices" | sed -n 's/^Licence: //p' | grep -v '^GNU' | tr -d ',' | tr ' ' '\n')
		same "the licences that SPDX has no expression of, as the notices name them" "$said" \
			"$(jq -r '.components[].licenses[]?.license // empty | .id // (.name | sub("^LicenseRef-"; ""))' "$bom")"
		same "the licences' own paragraphs, each naming that licence" "" \
			"$(jq -r '.components[].licenses[]?.license // empty | (.id // (.name | sub("^LicenseRef-"; ""))) as $name
				| .text.content | split("\n\n")[] | select(length > 0)
				| select(test("(^|\n)License:[ \t]*" + $name + "(\n|$)") | not)' "$bom")"
		jq -r '.components[].licenses[]?.license // empty | .text.content | split("\n\n")[] | select(length > 0) | gsub("\n"; "|")' "$bom" |
			LC_ALL=C sort -u >"$work/carried"
		same "the licences' paragraphs that the notices do not hold" "" "$(LC_ALL=C comm -13 "$work/paragraphs" "$work/carried")"
	fi

	# Needed at run time.
	needs="" needed=""
	case $name in
	*.deb)
		arch=$(sed -n 's/^Architecture: //p' "$work/control/control")
		needed=$(sed -n 's/^Depends: //p' "$work/control/control" | tr ',' '\n' | sed 's/^ *//; /^$/d' |
			while read -r need; do
				package=${need%% *}
				source=$(dpkg-query -W -f='${source:Package}' "$package:$arch") || exit 2
				arch_of=$(dpkg-query -W -f='${Architecture}' "$package:$arch") || exit 2
				echo "$package $(purl "$package" "" "$arch_of" "$source -") excluded Debian $(licence_of "/usr/share/doc/$package/copyright") needs $need"
			done) || exit 2
		needs=$(printf '%s\n' "$needed" | sed -n 's/^\([^ ]*\) pkg:deb\/debian\/[^?]*?arch=\([^&]*\).*/deb:\1:\2/p')
		same "the packages needed at run time" "$needed" \
			"$(jq -r '.components[] | select(any(.properties[]?; .name == "tarvel-plinsk:linked" and .value == "at run time"))
				| "\(.name) \(.purl) \(.scope) \(.supplier.name) \([.licenses[]?.expression] | join(",")) needs \([.properties[] | select(.name == "tarvel-plinsk:depends").value] | join(","))\(if .version then " at \(.version)" else "" end)"' "$bom")" ;;
	*-Source.tar.gz)
		same "the libraries needed at run time" "" "$(listed_libraries "at run time")" ;;
	*)
		needed=$(cd "$root" && find . -type f \( -name '*.exe' -o -path '*/bin/*' \) | while read -r program; do
			case $program in
			*.exe) "$tool" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' ;;
			*) "$tool" -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' ;;
			esac
		done | sort -u)
		# What Windows supplies, a part of Windows; nothing of the archive.
		same "the libraries needed at run time" "$(printf '%s\n' "$needed" | sed '/^$/d; s/\.dll$/.dll in Windows from Microsoft/; s/$/ excluded/')" \
			"$(jq -r '(.components[] | select(.type == "library")), (.components[] | select(."bom-ref" == "os:windows" and .scope == "excluded" and .supplier.name == "Microsoft") | .components[] | .windows = true)
				| select(any(.properties[]?; .name == "tarvel-plinsk:linked" and .value == "at run time"))
				| "\(.name)\(if .purl then " has a purl" else "" end)\(if .windows then " in Windows" else "" end)\(if .supplier.name == "Microsoft" then " from Microsoft" else "" end) \(.scope)\(if .version then " at \(.version)" else "" end)"' "$bom")" ;;
	esac

	# Each program depends on what is linked into it, as its own map
	# shows, and on what it needs at run time; nothing else depends on
	# anything.
	expected=$(for map do
		program=${map##*/} program=${program%.map}
		path=$(jq -r --arg program "$program" '.components[] | select(.type == "file" and (.name == $program or (.name | endswith("/" + $program)))) | ."bom-ref"' "$bom")
		own=$needs
		case $name in *.deb) ;; *)
			file=$(cd "$root" && find . -type f -name "$program" | head -n 1)
			case $program in
			*.exe) own=$("$tool" -p "$root/$file" | sed -n 's/^[[:space:]]*DLL Name: /import:/p') ;;
			*) own=$("$tool" -dW "$root/$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/import:\1/p') ;;
			esac ;;
		esac
		{
			sed -n 's|^\(/[^ (]*\.a\)(.*$|\1|p; s|^LOAD \(/.*\.o\)$|\1|p' "$map" | sort -u | xargs readlink -f | sort -u |
				xargs dpkg-query -S | sed 's/: .*//' | sort -u | while read -r package; do
					dpkg-query -W -f='deb:${Package}:${Architecture}\n' "$package"
				done
			printf '%s\n' "$own"
		} | sed '/^$/d' | sed "s|^|$path -> |"
	done)
	same "the programs' dependencies" "$expected" \
		"$(jq -r --arg ref "$ref" '.dependencies[] | select(.ref != $ref) | .ref as $from | .dependsOn[] | "\($from) -> \(.)"' "$bom")"

	# Nothing else: the files, and the operating system the Debian
	# packages come from, which the archive does not hold.
	case $name in
	*-Source.tar.gz) os="" ;;
	*) os="operating-system $(. "$release" && echo "$ID $VERSION_ID") Debian excluded" ;;
	esac
	case $needed in *.dll*) os="$os
operating-system windows Microsoft excluded" ;; esac
	same "the kinds of component" "$(printf '%s\n' "$files" | sed 's/.*/file/'; printf '%s\n' "$os")" \
		"$(jq -r '.components[] | select(.type != "library") | if .type == "file" then "file" else "\(.type) \(.name)\(if .version then " \(.version)" else "" end) \(.supplier.name) \(.scope)" end' "$bom")"

	# The tools, each a Debian package at dpkg's version with apt's
	# SHA-256 of its .deb; CMake's among them; and the project's own
	# writer of the bill, at the archive's version.
	jq -r '.metadata.tools.components[] | select(.purl) | "\(.name) \(.version) \(.purl) \([.hashes[] | "\(.alg):\(.content)"] | join(","))"' "$bom" >"$work/tools"
	[ -s "$work/tools" ] || fail "names no tool"
	while read -r package tool_version tool_purl sum; do
		arch=$(printf %s "$tool_purl" | sed -n 's/.*?arch=\([^&]*\).*/\1/p')
		facts=$(dpkg-query -W -f='${Version}' "$package:$arch")
		origin=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package:$arch")
		[ "$tool_version $tool_purl $sum" = "$facts $(purl "$package" "$facts" "$arch" "$origin") SHA-256:$(deb_sum "$package:$arch" "$facts")" ] ||
			fail "names the tool $package as $tool_version $tool_purl $sum, where dpkg and apt give $facts SHA-256:$(deb_sum "$package:$arch" "$facts")"
	done <"$work/tools"
	same "the tools of the project's own" "tarvel-plinsk cmake/sbom.cmake $version tarvel-plinsk project writes the bill of materials" \
		"$(jq -r '.metadata.tools.components[] | select(.purl | not) | "\(.name) \(.version) \(.supplier.name) \([.properties[]? | select(.name == "tarvel-plinsk:role").value] | join(","))"' "$bom")"
	owner=$(dpkg-query -S "$(readlink -f "$(command -v "$cmake")")" | sed 's/[:,].*//')
	grep -q "^$owner " "$work/tools" || fail "names no tool of $owner, whose CMake wrote it"
	# What wrote the archive, and what built the programs in it.
	case $builder in
	-) builder_owner="" ;;
	*) builder_owner=$(dpkg-query -S "$(readlink -f "$(command -v "$builder")")" | sed 's/[:,].*//') ;;
	esac
	case ${archive##*/} in
	*-Source.tar.gz) writers="tar gzip" ;;
	*.tar.gz) writers="tar gzip $builder_owner" ;;
	*.zip) writers="zip $builder_owner" ;;
	*) writers=$builder_owner ;;
	esac
	for owner in $writers; do
		grep -q "^$owner " "$work/tools" || fail "names no tool of $owner, which made the archive or its programs"
	done
	same "the tool that built the programs" "$builder_owner" \
		"$(jq -r '.metadata.tools.components[] | select(any(.properties[]?; .name == "tarvel-plinsk:role" and .value == "builds the programs")) | .name' "$bom")"

	# The compilers, with dpkg's versions.
	listed=$(jq -r '.metadata.component.properties[] | select(.name == "tarvel-plinsk:compiler").value' "$bom")
	case $name in
	*-Source.tar.gz) same "the compilers" "" "$listed" ;;
	*)
		packages=$(printf '%s\n' "$listed" | sed -n 's|^pkg:deb/debian/\([^@]*\)@[^?]*?arch=\([^&]*\).*$|\1:\2|p' |
			sed 's/%2B/+/g; s/:all$//')
		owner=$(dpkg-query -S "$(readlink -f "$(command -v "$compiler")")" | sed 's/[:,].*//')
		printf '%s\n' "$packages" | grep -q "^$owner\(:\|\$\)" ||
			fail "names no compiler of $owner: $listed"
		# The driver's package and those of the programs it runs, as it
		# names them: GCC's compiler proper, its linker's driver, the linker.
		owners=$(for tool in cc1plus collect2 ld; do
			path=$("$compiler" -print-prog-name=$tool)
			case $path in */*) ;; *) path=$(command -v "$path") ;; esac
			[ ! -e "$path" ] || printf '%s\n' "$path"
		done | while read -r path; do
			dpkg-query -S "$(readlink -f "$path")" | sed 's/[:,].*//'
		done)
		same "the packages of the compiler and the programs it runs" "$(printf '%s\n' "$owner" "$owners" | sort -u)" \
			"$(printf '%s\n' "$packages" | sed 's/:.*//' | sort -u)"
		same "the compilers" "$(printf '%s\n' "$packages" | LC_ALL=C sort -u | while read -r package; do
				dpkg-query -W -f='${Package} ${Version} ${Architecture} ${source:Package} ${source:Version}\n' "$package"
			done | while read -r package package_version arch origin origin_version; do
				purl "$package" "$package_version" "$arch" "$origin $origin_version"
			done)" \
			"$listed" ;;
	esac
}

if [ "$mode" = check ]; then
	check "$@"
	exit $failed
fi

# The faults: a name, what the check must say of it, and the jq program
# that plants it; each fault must be all that fails, so the bill as made
# must pass first. A planted copy is written as the bill is, its two
# first lines and then the rest on one line, with the serial number of
# what it says, but where the fault is the serial number. A fault of
# what this bill does not hold is named in WORK/unplanted; CI fails a
# fault that no release leg's bill holds. Each bill is read by this
# script's own check, run as the test runs it, so that its status is
# what the test's would be.
mkdir -p "$work/check" &&
	sh "$0" check "$work/check" "$archive" "$version" "$source" "$compiler" "$tool" "$cmake" "$builder" "$@" \
	>"$work/made.log" 2>&1 ||
	{ echo "the check fails on ${bom##*/} as it was made:"; cat "$work/made.log"; exit 2; }
planted=$work/planted
mkdir -p "$planted" || exit 2
cp "$archive" "$archive.sha256" "$planted/" || exit 2
: >"$work/unplanted" || exit 2
whole=0
while IFS='|' read -r fault said program; do
	jq "$program" "$bom" >"$work/planted.json" || exit 2
	{
		head -n 1 "$bom"
		echo "\"serialNumber\":\"$(jq -r .serialNumber "$work/planted.json")\","
		jq -c 'del(.bomFormat, .specVersion, .serialNumber)' "$work/planted.json" | sed 's/^{//'
	} >"$planted/$name.cdx.json" || exit 2
	if [ "$(jq -r .serialNumber "$work/planted.json")" = "$(jq -r .serialNumber "$bom")" ]; then
		sed -i "2s/.*/\"serialNumber\":\"$(serial_of "$planted/$name.cdx.json")\",/" "$planted/$name.cdx.json"
	fi
	# A fault of what this archive has not, as a library of the source.
	jq -S . "$bom" >"$work/original" && jq -S . "$work/planted.json" >"$work/changed" || exit 2
	if [ "$fault" != "a stale .sha256" ] && cmp -s "$work/original" "$work/changed"; then
		printf '%s\n' "$fault" >>"$work/unplanted"
		continue
	fi
	(cd "$planted" && sha256sum "$name.cdx.json" >"$name.cdx.json.sha256")
	case $fault in "a stale .sha256") echo " " >>"$planted/$name.cdx.json" ;; esac
	rm -rf "$work/check" && mkdir "$work/check" || exit 2
	if sh "$0" check "$work/check" "$planted/$name" "$version" "$source" "$compiler" "$tool" "$cmake" \
		"$builder" "$@" >"$work/fault.log" 2>&1; then
		echo "the check passes with $fault"
		whole=1
	elif ! grep -q . "$work/fault.log"; then
		echo "the check fails with $fault, saying nothing"
		whole=1
	elif ! grep -qF -- "$said" "$work/fault.log"; then
		echo "the check fails with $fault, not saying '$said':"
		cat "$work/fault.log"
		whole=1
	fi
done <<'END'
a file's hash changed|the files, as they must be|(first(.components[] | select(.type == "file")) | .hashes[0].content) |= (.[1:] + "0")
a file left out|the files, as they must be|del(first(.components[] | select(.type == "file")))
a file too many|the files, as they must be|.components += [{"type": "file", "name": "extra", "hashes": [{"alg": "SHA-256", "content": "00"}]}]
the archive's digest changed|the archive's digests|.metadata.component.hashes[0].content |= (.[1:] + "0")
another commit|the head|.metadata.component.pedigree.commits[0].uid |= (.[1:] + "0")
another time|the head|.metadata.timestamp = "2000-01-01T00:00:00Z"
a random serial number|is no name-based (version 5) UUID|.serialNumber |= sub("^(?<head>urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-)5"; "\(.head)4")
a serial number of other contents|is not the UUID of what it says|.serialNumber |= (.[:-1] + (if .[-1:] == "0" then "1" else "0" end))
the archive's dependency on a file left out|the archive's dependencies|(.dependencies[0].dependsOn) |= .[1:]
a dependency of another subject|the dependencies' subjects|.dependencies[0].ref = "another"
a compiler twice|the compilers|.metadata.component.properties += [first(.metadata.component.properties[] | select(.name == "tarvel-plinsk:compiler"))]
a library too many|the packages linked in statically|.components += [{"type": "library", "bom-ref": "deb:libz:all", "name": "libz", "version": "1", "properties": [{"name": "tarvel-plinsk:linked", "value": "statically"}]}]
a run-time need too many|needed at run time|.components += [{"type": "library", "name": "USER32.dll", "properties": [{"name": "tarvel-plinsk:linked", "value": "at run time"}]}]
a library's version changed|the packages linked in statically|(.components[] | select(.type == "library") | .version) |= (. + "x")
a library's package URL with + as it is|the packages linked in statically|(.components[] | select(.type == "library" and .purl) | .purl) |= sub("%2B"; "+")
a library's source changed|the packages linked in statically|(.components[] | select(.type == "library") | .pedigree.ancestors[]?.version) |= (. + "x")
a source package's URL without its version|the packages linked in statically|(.components[] | select(.type == "library") | .pedigree.ancestors[]?.purl) |= sub("@[^?]*"; "")
a compiler's version changed|the compilers|(.metadata.component.properties[] | select(.name == "tarvel-plinsk:compiler") | .value) |= (. + "x")
a stale .sha256|its .sha256 does not hold|.
the C library's licence made -only|the libraries' licences|(.components[] | select(.licenses[0].expression? == "LGPL-2.1-or-later" and .scope != "excluded") | .licenses[0].expression) = "LGPL-2.1-only"
libgcc's licence made the GPL 2|the libraries' licences|(.components[] | select(.licenses[0].expression? // "" | startswith("GPL-3.0")) | .licenses[0].expression) = "GPL-2.0-only"
a run-time need's licence changed|needed at run time|(.components[] | select(.scope == "excluded" and .licenses) | .licenses[0].expression) = "GPL-2.0-only"
a library of another supplier|the packages linked in statically|(.components[] | select(.type == "library" and .supplier.name == "Debian" and .scope != "excluded") | .supplier.name) = "Ubuntu"
a source package's relation changed|the packages linked in statically|(.components[].pedigree.ancestors[0]?.properties[]? | select(.name == "tarvel-plinsk:relation") | .value) = "Built-Using"
the mingw-w64 licence text with its semicolons dropped|the licences' paragraphs that the notices do not hold|(.components[] | .licenses[]? | select(.license) | .license.text.content) |= gsub(";"; ",")
a licence of its own named another|the licences that SPDX has no expression of|(.components[] | .licenses[]? | select(.license.name) | .license.name) |= sub("LicenseRef-"; "LicenseRef-x")
another distribution|the packages linked in statically|(.components[] | select(.purl? // "" | startswith("pkg:deb/")) | .purl) |= sub("distro=[^&]*"; "distro=other-1")
a source package left out of a package URL|the packages linked in statically|(.components[] | select(.purl? // "" | test("&upstream=")) | .purl) |= sub("&upstream=[^&]*"; "")
a library's hash changed|the packages linked in statically|(.components[] | select(.type == "library" and .hashes) | .hashes[0].content) |= (.[1:] + "0")
a copyright line left out|the packages linked in statically|(.components[] | select(.copyright) | .copyright) |= (split("\n") | .[1:] | join("\n"))
a component's entry in the graph left out|the dependencies' subjects|del(.dependencies[-1])
a program's dependency on what is linked into it left out|the programs' dependencies|(.dependencies[] | select(.ref | test("/bin/|[.]exe$")) | .dependsOn) |= .[1:]
a dependency on no component|the references the graph depends on|.dependencies[-1].dependsOn += ["nothing"]
the archive's package URL of another archive|the archive's identity and makers|.metadata.component.purl |= sub("file_name=.*"; "file_name=other.zip")
the archive named as every archive is|the head|.metadata.component.name = "tarvel-plinsk"
another phase|the archive's identity and makers|.metadata.lifecycles[0].phase = "post-build"
no supplier|the archive's identity and makers|del(.metadata.supplier)
a tool's version changed|names the tool|(.metadata.tools.components[0].version) |= (. + "x")
a tool's hash changed|names the tool|(.metadata.tools.components[0].hashes[0].content) |= (.[1:] + "0")
no tools|names no tool|.metadata.tools.components |= map(select(.purl | not))
no build tool|which made the archive or its programs|.metadata.tools.components |= map(select(any(.properties[]?; .value == "builds the programs") | not))
the build tool in another role|the tool that built the programs|(.metadata.tools.components[] | .properties[]? | select(.value == "builds the programs") | .value) = "writes the package"
CMake's tool left out|whose CMake wrote it|.metadata.tools.components |= map(select(.name != "cmake"))
a tool's hash of another kind|names the tool|(.metadata.tools.components[0].hashes[0].alg) = "SHA-1"
the bill's writer at another version|the tools of the project's own|(.metadata.tools.components[] | select(.purl | not) | .version) = "0.0.0"
a compiler's linker left out|the packages of the compiler and the programs it runs|del(.metadata.component.properties[] | select(.name == "tarvel-plinsk:compiler" and (.value | test("binutils"))))
a run-time need at the build machine's version|needed at run time|(.. | objects | select(.scope? == "excluded" and .type? == "library") | .version) = "2.36"
a run-time need as part of the archive|needed at run time|(.. | objects | select(.scope? == "excluded" and .type? == "library")) |= del(.scope)
a DLL of another supplier|needed at run time|(.. | objects | select(.type? == "library" and (.name? // "" | endswith(".dll"))) | .supplier.name) = "Wine"
the distribution left out|the kinds of component|del(.components[] | select(.type == "operating-system" and .name != "windows"))
END
exit $whole
