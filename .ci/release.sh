# release: dist/ holds what the README's table names, each package what the checkout makes, and its records read back; needs: the release, every release leg's workflow

step_release() {
	step "the release, made from its source package, is what the checkout makes"
	# The release command made dist/; the workflows made each leg's
	# package from the checkout itself.
	local leg fault planted
	need_release
	need_built "${legs[@]}"
	holds_release dist . "$version"
	for leg in "${legs[@]}"; do
		compare_packages "build/$leg" dist
	done

	step "the release's bills of materials and provenance record, read back"
	# Each leg's tests read its own archive's bill of materials against
	# its link maps; the source package's is read here, with the rest.
	quiet tests/sbom.sh check "$scratch/source-sbom" "$PWD/dist/tarvel-plinsk-$version-Source.tar.gz" \
		"$version" "$PWD" c++ readelf cmake -
	quiet node tests/cyclonedx.js "$(npm_config_cache=$scratch/npm npm root -g --logs-max=0)" dist/tarvel-plinsk-"$version"-Source.tar.gz.cdx.json
	quiet /usr/bin/python3 -B tests/licences.py dist/*.cdx.json
	records_hold dist
	# The check itself, on copies of dist/ with one fault planted in each.
	while IFS='|' read -r fault said program; do
		planted=$scratch/planted-records
		rm -rf "$planted" && cp -r dist "$planted"
		jq "$program" "dist/tarvel-plinsk-$version.intoto.json" >"$planted/tarvel-plinsk-$version.intoto.json"
		# Its checksum made again, so that the fault itself is what fails,
		# but where the checksum is the fault.
		[ "$fault" = "a stale .sha256" ] ||
			(cd "$planted" && sha256sum "tarvel-plinsk-$version.intoto.json" >"tarvel-plinsk-$version.intoto.json.sha256")
		if (records_hold "$planted") >"$log" 2>&1; then
			fail "the release's records hold with $fault"
		fi
		grep -qF -- "$said" "$log" || fail "the release's records fail with $fault, not saying '$said': $(cat "$log")"
	done <<'END'
a subject's digest changed|are not the files of|.subject[0].digest.sha256 |= (.[1:] + "0")
a subject left out|are not the files of|del(.subject[-1])
another commit|the provenance names another commit, tag or set of presets|.predicate.buildDefinition.externalParameters.commit |= (.[1:] + "0")
another tag|the provenance names another commit, tag or set of presets|.predicate.buildDefinition.externalParameters.tag = "v0"
a preset left out|the provenance names another commit, tag or set of presets|del(.predicate.buildDefinition.externalParameters.presets[0])
a package's version changed|which dpkg does not|(.predicate.buildDefinition.resolvedDependencies[] | select(.uri) | .uri) |= sub("@"; "@9")
the source package's digest changed|the provenance names another digest of the source package|(.predicate.buildDefinition.resolvedDependencies[] | select(.name | endswith("-Source.tar.gz")) | .digest.sha256) |= (.[1:] + "0")
a start time|the provenance holds times or ids of the run|.predicate.runDetails.metadata = {"startedOn": "2026-01-01T00:00:00Z"}
another build type|the provenance's build type is not HACKING.md's section on the release|.predicate.buildDefinition.buildType |= sub("making-a-release"; "tests")
another commit of the source|the provenance's source is not the commit checked out|(.predicate.buildDefinition.resolvedDependencies[] | select(.name == "tarvel-plinsk") | .digest.gitCommit) |= (.[1:] + "0")
the commit of the source left out|the provenance's source is not the commit checked out|del(.predicate.buildDefinition.resolvedDependencies[] | select(.name == "tarvel-plinsk"))
another SOURCE_DATE_EPOCH|the provenance's SOURCE_DATE_EPOCH is not the commit's time|.predicate.buildDefinition.internalParameters.SOURCE_DATE_EPOCH = "0"
a package named as its URL encodes it|the provenance names packages by other names than their URLs give|(.predicate.buildDefinition.resolvedDependencies[] | select(.uri) | .name) |= gsub("\\+"; "%2B")
a package left out|the provenance's packages are not, each once,|del(.predicate.buildDefinition.resolvedDependencies[] | select(.uri // "" | startswith("pkg:deb/debian/g%2B%2B-12@")))
a package twice|the provenance's packages are not, each once,|.predicate.buildDefinition.resolvedDependencies += [first(.predicate.buildDefinition.resolvedDependencies[] | select(.uri))]
a package's digest changed|which apt does not|(first(.predicate.buildDefinition.resolvedDependencies[] | select(.uri)) | .digest.sha256) |= (.[1:] + "0")
the commit without its digest|the provenance names a dependency without its digest|(.predicate.buildDefinition.resolvedDependencies[] | select(.name == "tarvel-plinsk")) |= del(.digest)
the archives' writer left out|the provenance's packages are not, each once,|del(.predicate.buildDefinition.resolvedDependencies[] | select(.name == "tar"))
another source package named|the provenance names another source package or builder|.predicate.buildDefinition.externalParameters.source = "tarvel-plinsk-0.tar.gz"
another builder|the provenance names another source package or builder|.predicate.runDetails.builder.id = "https://tarvel-plinsk.invalid/release"
a stale .sha256|.sha256 does not hold|.subject |= .
END
}

# The release's records in folder $1, read back: the provenance's
# subjects are every other file there with its SHA-256, and each
# archive's digest in its bill of materials is that of its .sha256 and
# of the subject; it names the commit checked out, its tag, the release
# legs, the commit's time, the source package by its name and digest,
# the release command as its builder, and each package that the bills
# of materials name, once, with dpkg's version; it holds no time or id
# of the run; its build type is HACKING.md's section on the release.
records_hold() {
	local dir=$1 record subjects files archive sum purl recorded name package arch listed
	record=$dir/tarvel-plinsk-$version.intoto.json
	[ -s "$record" ] || fail "$record is missing"
	(cd "$dir" && sha256sum -c --quiet "${record##*/}.sha256") || fail "${record##*/}.sha256 does not hold"
	[ "$(jq -r '._type, .predicateType' "$record" | paste -sd ' ')" = \
		"https://in-toto.io/Statement/v1 https://slsa.dev/provenance/v1" ] ||
		fail "${record##*/} is no in-toto Statement v1 of SLSA provenance v1"
	subjects=$(jq -r '.subject[] | "\(.digest.sha256)  \(.name)"' "$record" | LC_ALL=C sort)
	files=$(cd "$dir" && ls -A | grep -vxF -e "${record##*/}" -e "${record##*/}.sha256" |
		xargs sha256sum | LC_ALL=C sort)
	[ -n "$files" ] || fail "$dir holds nothing"
	[ "$subjects" = "$files" ] || fail "the provenance's subjects (>) are not the files of $dir (<):
$(diff <(echo "$files") <(echo "$subjects") || :)"
	# As the README has a user check them.
	(cd "$dir" && jq -r '.subject[] | "\(.digest.sha256)  \(.name)"' "${record##*/}" | sha256sum -c --quiet) ||
		fail "the provenance's subjects do not hold as the README checks them"
	for archive in "$dir"/*.cdx.json; do
		archive=${archive%.cdx.json}
		sum=$(cut -d' ' -f1 "$archive.sha256")
		[ "$(jq -r '.metadata.component.hashes[0].content' "$archive.cdx.json")" = "$sum" ] &&
			printf '%s\n' "$subjects" | grep -qxF "$sum  ${archive##*/}" ||
			fail "${archive##*/}: its bill of materials, its .sha256 and the provenance differ"
	done
	[ "$(jq -r '.predicate.buildDefinition.externalParameters | "\(.commit) \(.tag) \(.presets | join(","))"' "$record")" = \
		"$(git rev-parse HEAD) v$version $(IFS=,; echo "${all_legs[*]}")" ] ||
		fail "the provenance names another commit, tag or set of presets"
	[ "$(jq -r '.predicate.buildDefinition.resolvedDependencies[] | select(.name | endswith("-Source.tar.gz")) | .digest.sha256' "$record")" = \
		"$(sha256sum <"$dir/tarvel-plinsk-$version-Source.tar.gz" | cut -d' ' -f1)" ] ||
		fail "the provenance names another digest of the source package"
	listed=0
	# Each package by its own name, with dpkg's version, and with the
	# SHA-256 of its .deb as apt's lists give it.
	while read -r purl recorded sum; do
		name=$(printf '%s\n' "$purl" | sed 's|^pkg:deb/debian/\([^@]*\)@.*|\1|; s/%2B/+/g')
		[ "$recorded" = "$name" ] ||
			fail "the provenance names packages by other names than their URLs give: $purl $recorded"
		arch=$(printf '%s\n' "$purl" | sed -n 's/.*?arch=\([^&]*\).*/\1/p')
		package=$name
		[ "$arch" = all ] || package=$name:$arch
		[ "${purl%%\?*}" = "pkg:deb/debian/$(printf %s "$name" | sed 's/+/%2B/g')@$(dpkg-query -W -f='${Version}' "$package" |
			sed 's/+/%2B/g; s/:/%3A/g')" ] || fail "the provenance names $purl, which dpkg does not"
		[ "$sum" = "$(LC_ALL=C apt-cache show "$name:$arch=$(dpkg-query -W -f='${Version}' "$package")" </dev/null |
			sed -n 's/^SHA256: //p' | head -n 1)" ] || fail "the provenance gives $purl the digest $sum, which apt does not"
		listed=$((listed + 1))
	done < <(jq -r '.predicate.buildDefinition.resolvedDependencies[] | select(.uri) | "\(.uri) \(.name) \(.digest.sha256)"' "$record")
	[ $listed -gt 0 ] || fail "the provenance names no package of the toolchain"
	# Each package once, and exactly those that the bills of materials
	# name with a .deb's hash: linked in, compiling, their headers
	# compiled in, or writing the archives.
	[ "$(jq -r '.predicate.buildDefinition.resolvedDependencies[].uri // empty' "$record" | LC_ALL=C sort)" = \
		"$(jq -r '(.components[], .metadata.tools.components[]) | select(.hashes and (.purl // "" | startswith("pkg:deb/"))).purl' \
			"$dir"/*.cdx.json | LC_ALL=C sort -u)" ] ||
		fail "the provenance's packages are not, each once, those that the bills of materials name"
	# Every dependency with its digest.
	[ "$(jq '[.predicate.buildDefinition.resolvedDependencies[] | select((.digest // {}) == {})] | length' "$record")" = 0 ] ||
		fail "the provenance names a dependency without its digest"
	[ "$(jq -r '"\(.predicate.buildDefinition.externalParameters.source) \(.predicate.runDetails.builder.id)"' "$record")" = \
		"tarvel-plinsk-$version-Source.tar.gz https://tarvel-plinsk.invalid/cmake/release.sh" ] &&
		[ -f "$dir/tarvel-plinsk-$version-Source.tar.gz" ] && [ -f cmake/release.sh ] ||
		fail "the provenance names another source package or builder"
	[ "$(jq -r '.predicate.buildDefinition.resolvedDependencies[] | select(.name == "tarvel-plinsk") | .digest.gitCommit' "$record")" = \
		"$(git rev-parse HEAD)" ] || fail "the provenance's source is not the commit checked out"
	[ "$(jq -r .predicate.buildDefinition.internalParameters.SOURCE_DATE_EPOCH "$record")" = \
		"$(git log -1 --format=%ct)" ] || fail "the provenance's SOURCE_DATE_EPOCH is not the commit's time"
	[ "$(jq -c '.predicate.runDetails.metadata // {}' "$record")" = "{}" ] || fail "the provenance holds times or ids of the run"
	[ "$(jq -r .predicate.buildDefinition.buildType "$record")" = \
		"https://tarvel-plinsk.invalid/HACKING.md#making-a-release" ] && grep -qx '## Making a release' HACKING.md ||
		fail "the provenance's build type is not HACKING.md's section on the release"
}
