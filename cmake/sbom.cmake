# Writes the bill of materials of a package that cmake/package.cmake has
# made, ARCHIVE.cdx.json and its .sha256 beside the package, in
# CycloneDX 1.6 JSON: the archive itself, every file it holds with its
# SHA-256, the Debian packages whose code the programs hold (from the
# facts the notices were written from, which the configure left in
# CPACK_BOM_FACTS) or need at run time, each with its .deb's SHA-256 and
# copyright lines, the distribution and what Windows supplies as
# operating systems, the graph of what depends on what, the tools that
# made it with the compilers, and the commit. Nothing in it depends on who makes it or
# where: the time is SOURCE_DATE_EPOCH, the serial number a UUID made of
# the rest, and every list has a fixed order. Where a fact is missing,
# the package is refused.

# JSON's string of VALUE, quoted, into OUT.
function(bom_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  # A semicolon or an unmatched bracket could split the value as a list
  # on its way, as an argument, into string(JSON), which writes them
  # back as they were.
  string(REPLACE ";" "\\u003b" value "${value}")
  string(REPLACE "[" "\\u005b" value "${value}")
  string(REPLACE "]" "\\u005d" value "${value}")
  # The other control characters, as a copyright file's form feed.
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(FIND "${value}" "${character}" at)
    if(at GREATER_EQUAL 0)
      math(EXPR hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${hex}" 2 -1 hex)
      string(LENGTH "${hex}" length)
      if(length LESS 2)
        set(hex "0${hex}")
      endif()
      string(REPLACE "${character}" "\\u00${hex}" value "${value}")
    endif()
  endforeach()
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Sets the string member at PATH (the arguments after TEXT) of the JSON
# document in the variable VAR to TEXT. The document itself is CMake's
# string(JSON), which checks each value it is given; only a string
# needs writing as JSON here, which bom_string does.
function(bom_put bom_put_var bom_put_text)
  bom_string(bom_put_value "${bom_put_text}")
  string(JSON bom_put_json SET "${${bom_put_var}}" ${ARGN} "${bom_put_value}")
  set(${bom_put_var} "${bom_put_json}" PARENT_SCOPE)
endfunction()

# Appends VALUE, JSON, to the array at PATH of the document in VAR; the
# array is made where there is none.
function(bom_append bom_append_var bom_append_value)
  string(JSON bom_append_length ERROR_VARIABLE bom_append_none LENGTH "${${bom_append_var}}" ${ARGN})
  if(bom_append_none)
    string(JSON bom_append_json SET "${${bom_append_var}}" ${ARGN} "[]")
    set(bom_append_length 0)
  else()
    set(bom_append_json "${${bom_append_var}}")
  endif()
  string(JSON bom_append_json SET "${bom_append_json}" ${ARGN} ${bom_append_length}
    "${bom_append_value}")
  set(${bom_append_var} "${bom_append_json}" PARENT_SCOPE)
endfunction()

# Appends the licence of SPDX expression EXPRESSION to the array at PATH
# of the document in VAR.
function(bom_licence bom_licence_var expression)
  set(licence "{}")
  bom_put(licence "${expression}" expression)
  bom_append(${bom_licence_var} "${licence}" ${ARGN})
  set(${bom_licence_var} "${${bom_licence_var}}" PARENT_SCOPE)
endfunction()

# Appends the property NAME of VALUE to the properties of the component
# in VAR.
function(bom_property bom_property_var name value)
  set(property "{}")
  bom_put(property "${name}" name)
  bom_put(property "${value}" value)
  bom_append(${bom_property_var} "${property}" properties)
  set(${bom_property_var} "${${bom_property_var}}" PARENT_SCOPE)
endfunction()

# The Debian release that the packages come from, as os-release names
# it: ID and VERSION_ID, into DISTRO ("debian-12"), OS_NAME and
# OS_VERSION.
function(bom_distro)
  set(release /etc/os-release)
  if(NOT EXISTS ${release})
    set(release /usr/lib/os-release)
  endif()
  set(fields "")
  if(EXISTS ${release})
    file(STRINGS ${release} fields REGEX "^(ID|VERSION_ID)=")
  endif()
  set(id "")
  set(version "")
  foreach(field IN LISTS fields)
    if(field MATCHES "^ID=\"?([^\"]+)\"?$")
      set(id "${CMAKE_MATCH_1}")
    elseif(field MATCHES "^VERSION_ID=\"?([^\"]+)\"?$")
      set(version "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(id STREQUAL "" OR version STREQUAL "")
    message(FATAL_ERROR "${release} names no ID and VERSION_ID of the distribution that the packages come from")
  endif()
  set(DISTRO "${id}-${version}" PARENT_SCOPE)
  set(OS_NAME "${id}" PARENT_SCOPE)
  set(OS_VERSION "${version}" PARENT_SCOPE)
endfunction()

# TEXT with the characters that a purl's name, version or qualifier
# value cannot hold as they are percent-encoded, into OUT.
function(bom_purl_part out text)
  foreach(character IN ITEMS % + : @ ? & = /)
    string(HEX "${character}" hex)
    string(TOUPPER "${hex}" hex)
    string(REPLACE "${character}" "%${hex}" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The package URL of Debian's package NAME, VERSION (none where it is
# empty) and ARCHITECTURE ("source" for a source package) of the release
# DISTRO; SOURCE, "name version", is the source package it was built
# from, named as upstream= where it differs, with its version where
# that differs too. The qualifiers are in the order of their names.
function(bom_purl out name version architecture)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "SOURCE" "")
  bom_distro()
  bom_purl_part(path "${name}")
  if(NOT version STREQUAL "")
    bom_purl_part(encoded "${version}")
    string(APPEND path "@${encoded}")
  endif()
  set(qualifiers "arch=${architecture}&distro=${DISTRO}")
  if(arg_SOURCE MATCHES "^([^ ]+) ([^ ]+)$")
    set(upstream "${CMAKE_MATCH_1}")
    set(upstream_version "${CMAKE_MATCH_2}")
    if(NOT upstream_version STREQUAL version AND NOT version STREQUAL "")
      string(APPEND upstream "@${upstream_version}")
    endif()
    if(NOT upstream STREQUAL name)
      bom_purl_part(upstream "${upstream}")
      string(APPEND qualifiers "&upstream=${upstream}")
    endif()
  endif()
  set(${out} "pkg:deb/debian/${path}?${qualifiers}" PARENT_SCOPE)
endfunction()

# The SHA-256 of the .deb of PACKAGE (NAME:ARCH) at VERSION, as the
# archive's index that apt holds gives it, into OUT; empty where apt
# knows none.
function(bom_deb_sha256 out package version)
  set(sum "")
  find_program(APT_CACHE apt-cache)
  if(APT_CACHE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${APT_CACHE} show "${package}=${version}"
      OUTPUT_VARIABLE record ERROR_QUIET)
    if(record MATCHES "\nSHA256: ([0-9a-f]+)\n")
      set(sum "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${sum}" PARENT_SCOPE)
endfunction()

# The copyright lines of Debian's copyright file of the package NAME,
# each once in the file's order, into OUT.
function(bom_copyright out name)
  set(file /usr/share/doc/${name}/copyright)
  set(lines "")
  if(EXISTS "${file}")
    file(READ "${file}" text)
    # Held apart from the list's own semicolons.
    string(ASCII 1 semicolon)
    string(REPLACE ";" "${semicolon}" text "\n${text}")
    string(REGEX MATCHALL "\n[ \t]*Copyright(:|[ \t]+(\\(C\\)|\\(c\\)|©|[0-9]))[^\n]*" lines "${text}")
    list(TRANSFORM lines REPLACE "^\n[ \t]*" "")
    list(TRANSFORM lines STRIP)
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n" lines)
    string(REPLACE "${semicolon}" ";" lines "${lines}")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A new component in VAR for the Debian library PACKAGE of ARCHITECTURE,
# from Debian. Its reference is no encoded package URL, which some
# readers of the graph refuse.
function(bom_debian_library var package architecture)
  set(component "{}")
  bom_put(component library type)
  bom_put(component "deb:${package}:${architecture}" bom-ref)
  string(JSON component SET "${component}" supplier "{}")
  bom_put(component Debian supplier name)
  bom_put(component "${package}" name)
  set(${var} "${component}" PARENT_SCOPE)
endfunction()

# A Debian package as a component: PACKAGE VERSION ARCHITECTURE, built
# from SOURCE and, for a cross package, from what its Built-Using field
# names as well (BUILT_USING, a list; each "name version"), under
# LICENCES (a JSON array), linked as LINK says. The package's .deb is
# its hash, as Debian's archive gives it. The GNU C Library's source,
# which its licence asks be offered, is named where it is distributed:
# by the source package that the notices' "apt-get source" fetches.
function(bom_debian out package version architecture source built_using licences link)
  bom_purl(purl "${package}" "${version}" "${architecture}" SOURCE "${source}")
  bom_debian_library(component "${package}" "${architecture}")
  bom_put(component "${version}" version)
  bom_deb_sha256(sum "${package}:${architecture}" "${version}")
  if(sum STREQUAL "")
    refuse("${PACKAGE}" "apt's lists give no SHA-256 of the .deb of ${package}:${architecture} ${version}, which its bill of materials names; apt-get update reads the lists, and where they list a newer version, apt-get upgrade installs it")
  endif()
  set(hash "{}")
  bom_put(hash SHA-256 alg)
  bom_put(hash "${sum}" content)
  bom_append(component "${hash}" hashes)
  string(JSON component SET "${component}" licenses "${licences}")
  bom_copyright(copyright "${package}")
  if(copyright STREQUAL "")
    refuse("${PACKAGE}" "/usr/share/doc/${package}/copyright gives no copyright line for its bill of materials")
  endif()
  bom_put(component "${copyright}" copyright)
  bom_put(component "${purl}" purl)
  string(JSON component SET "${component}" pedigree "{}")
  set(said "source package")
  foreach(origin IN LISTS source built_using)
    if(NOT "${origin}" MATCHES "^([^ ]+) ([^ ]+)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(source_version "${CMAKE_MATCH_2}")
    bom_purl(source_purl "${name}" "${source_version}" source)
    set(ancestor "{}")
    bom_put(ancestor library type)
    bom_put(ancestor "${name}" name)
    bom_put(ancestor "${source_version}" version)
    bom_put(ancestor "${source_purl}" purl)
    bom_property(ancestor tarvel-plinsk:relation "${said}")
    bom_append(component "${ancestor}" pedigree ancestors)
    if(name STREQUAL "glibc")
      set(reference "{}")
      bom_put(reference source-distribution type)
      bom_put(reference "${source_purl}" url)
      bom_put(reference "the source package that apt-get source glibc=${source_version} fetches" comment)
      bom_append(component "${reference}" externalReferences)
    endif()
    set(said "Built-Using")
  endforeach()
  bom_property(component tarvel-plinsk:linked "${link}")
  set(${out} "${component}" PARENT_SCOPE)
endfunction()

# The licences of a library whose Debian names have no SPDX expression:
# NAMES (", " between them) and TEXT, the paragraphs of its copyright
# file that name them, as a JSON array into OUT. A name that is an SPDX
# identifier as it stands is one; each other is LicenseRef- and the
# name, carrying the paragraphs that name it as its text, which is
# also what a reader of the notices reads.
function(bom_named_licences out names text)
  # Debian's short names of this project's libraries that SPDX has.
  set(spdx ZPL-2.1)
  string(REPLACE ", " ";" names "${names}")
  set(licences "[]")
  foreach(name IN LISTS names)
    set(rest "${text}\n\n")
    set(paragraphs "")
    while(NOT rest STREQUAL "")
      string(FIND "${rest}" "\n\n" at)
      string(SUBSTRING "${rest}" 0 ${at} paragraph)
      math(EXPR at "${at} + 2")
      string(SUBSTRING "${rest}" ${at} -1 rest)
      string(REGEX REPLACE "^\n+" "" rest "${rest}")
      if("\n${paragraph}\n" MATCHES "\nLicense:[ \t]*([^\n]*)\n" AND CMAKE_MATCH_1 STREQUAL name)
        string(APPEND paragraphs "${paragraph}\n\n")
      endif()
    endwhile()
    if(paragraphs STREQUAL "")
      message(FATAL_ERROR "no paragraph of the licence text names the licence ${name}")
    endif()
    set(licence "{}")
    string(JSON licence SET "${licence}" license "{}")
    string(JSON licence SET "${licence}" license text "{}")
    if(name IN_LIST spdx)
      bom_put(licence "${name}" license id)
    else()
      string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" ref "${name}")
      bom_put(licence "LicenseRef-${ref}" license name)
    endif()
    bom_put(licence text/plain license text contentType)
    bom_put(licence "${paragraphs}" license text content)
    bom_append(licences "${licence}")
  endforeach()
  set(${out} "${licences}" PARENT_SCOPE)
endfunction()

# The Debian package that holds the program at PATH, as a tool of the
# bill (in TOOLS, a JSON array) that did ROLE: its name, version,
# package URL and the .deb's SHA-256.
function(bom_tool tools_var path role)
  find_program(DPKG_QUERY dpkg-query)
  file(REAL_PATH "${path}" real)
  set(owner "")
  # dpkg may know it by the path that /usr's merge made an alias: /bin/tar.
  string(REGEX REPLACE "^/usr/(bin|sbin|lib)/" "/\\1/" alias "${real}")
  foreach(candidate IN ITEMS "${real}" "${alias}")
    if(DPKG_QUERY AND owner STREQUAL "")
      execute_process(COMMAND ${DPKG_QUERY} -S "${candidate}" OUTPUT_VARIABLE owner ERROR_QUIET)
    endif()
  endforeach()
  string(REGEX REPLACE "(, |: ).*" "" owner "${owner}")
  if(owner STREQUAL "")
    refuse("${PACKAGE}" "no Debian package holds ${real}, which ${role}, for its bill of materials")
  endif()
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Package} \${Version} \${Architecture}" "${owner}"
    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE " " ";" fields "${fields}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 architecture)
  bom_package_tool(${tools_var} "${name}" "${version}" "${architecture}" "${role}")
  set(${tools_var} "${${tools_var}}" PARENT_SCOPE)
endfunction()

# Appends the Debian package NAME VERSION ARCHITECTURE to the JSON array
# in the variable TOOLS as a tool that did ROLE, unless it is there.
function(bom_package_tool tools_var name version architecture role)
  # Named by the same package URL as where the bill names it otherwise.
  find_program(DPKG_QUERY dpkg-query)
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}"
    "${name}:${architecture}" OUTPUT_VARIABLE source ERROR_QUIET)
  bom_purl(purl "${name}" "${version}" "${architecture}" SOURCE "${source}")
  string(FIND "${${tools_var}}" "\"${purl}\"" at)
  if(at GREATER_EQUAL 0)
    return()
  endif()
  bom_deb_sha256(sum "${name}:${architecture}" "${version}")
  if(sum STREQUAL "")
    refuse("${PACKAGE}" "apt's lists give no SHA-256 of the .deb of ${name}:${architecture} ${version}, which ${role}; apt-get update reads the lists, and where they list a newer version, apt-get upgrade installs it")
  endif()
  set(tool "{}")
  bom_put(tool application type)
  string(JSON tool SET "${tool}" supplier "{}")
  bom_put(tool Debian supplier name)
  bom_put(tool "${name}" name)
  bom_put(tool "${version}" version)
  set(hash "{}")
  bom_put(hash SHA-256 alg)
  bom_put(hash "${sum}" content)
  bom_append(tool "${hash}" hashes)
  bom_put(tool "${purl}" purl)
  bom_property(tool tarvel-plinsk:role "${role}")
  bom_append(${tools_var} "${tool}")
  set(${tools_var} "${${tools_var}}" PARENT_SCOPE)
endfunction()
# The names that the programs among FILES (relative to ROOT) import at
# run time, sorted: a Windows program's DLLs, an ELF program's NEEDED
# entries.
function(bom_imports out root)
  set(names "")
  foreach(file IN LISTS ARGN)
    if(file MATCHES "\\.exe$")
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_BOM_OBJDUMP} -p "${root}/${file}"
        OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "\n[ \t]*DLL Name: [^\n]+" found "${dump}")
      list(TRANSFORM found REPLACE "^\n[ \t]*DLL Name: " "")
      # A Windows program imports at least its C runtime: none read means
      # objdump's output was not read as written.
      if(NOT found)
        message(FATAL_ERROR "objdump -p names no DLL that ${file} imports")
      endif()
    elseif(file MATCHES "(^|/)bin/[^/]+$")
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_BOM_READELF} -dW "${root}/${file}"
        OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^\n]*\\]" found "${dump}")
      list(TRANSFORM found REPLACE "^.*\\[(.*)\\]$" "\\1")
    else()
      continue()
    endif()
    list(APPEND names ${found})
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The packages that the .deb's Depends name, each as a component that
# the package does not hold (scope excluded), at no version: what any
# version its Depends field allows gives, it needs, and that is all a
# bill can say of it. CONTROL is the package's control file; the
# components are appended to the JSON array in the variable COMPONENTS,
# their references to REFS.
function(bom_depends control)
  file(STRINGS "${control}" depends REGEX "^Depends: ")
  string(REGEX REPLACE "^Depends: " "" depends "${depends}")
  string(REPLACE ", " ";" depends "${depends}")
  find_program(DPKG_QUERY dpkg-query)
  foreach(need IN LISTS depends)
    if(NOT need MATCHES "^([a-z0-9][a-z0-9.+-]*)( \\([^)|]+\\))?$")
      refuse("${PACKAGE}" "its bill of materials cannot name the dependency \"${need}\"")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(fields "")
    if(DPKG_QUERY)
      execute_process(COMMAND ${DPKG_QUERY} -W
        "-f=\${source:Package} \${source:Version}\n\${Architecture}"
        "${name}:${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}"
        OUTPUT_VARIABLE fields RESULT_VARIABLE failed ERROR_QUIET)
    endif()
    if(NOT fields MATCHES "^([^ \n]+) [^ \n]+\n([^\n]+)$")
      refuse("${PACKAGE}" "dpkg knows no ${name}:${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}, which the package depends on, for its bill of materials")
    endif()
    set(source "${CMAKE_MATCH_1}")
    set(architecture "${CMAKE_MATCH_2}")
    # The licence is the library's, as the static archives' notices
    # give it; a package of any other source has none known here.
    if(NOT source STREQUAL "glibc")
      refuse("${PACKAGE}" "no licence is known for ${name}, built from ${source}, which the package depends on")
    endif()
    bom_purl(purl "${name}" "" "${architecture}" SOURCE "${source} -")
    bom_debian_library(component "${name}" "${architecture}")
    bom_put(component excluded scope)
    bom_put(component "what the package's Depends field allows: ${need}" description)
    bom_licence(component LGPL-2.1-or-later licenses)
    bom_put(component "${purl}" purl)
    bom_property(component tarvel-plinsk:linked "at run time")
    bom_property(component tarvel-plinsk:depends "${need}")
    bom_append(components "${component}")
    list(APPEND refs "deb:${name}:${architecture}")
  endforeach()
  set(components "${components}" PARENT_SCOPE)
  set(refs "${refs}" PARENT_SCOPE)
endfunction()

# Writes PACKAGE.cdx.json into CPack's package directory, and its
# checksum. ROOT holds the package's FILES as they are named in it;
# CONTROL is a Debian package's control file, or empty. WRITERS are the
# programs that wrote the package besides CMake.
function(bill_of_materials package root files control)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "WRITERS")
  set(PACKAGE "${package}")
  get_filename_component(name "${package}" NAME)
  set(bom "${CPACK_PACKAGE_DIRECTORY}/${name}.cdx.json")

  set(commit "${ORIGIN_COMMIT}")
  if(NOT commit)
    refuse("${package}" "no commit to name in its bill of materials: ${ORIGIN_TREE} is neither a git checkout with a commit nor an unpacked source package")
  endif()
  bom_distro()

  # Who made the archive, and with what.
  set(project "{}")
  bom_put(project "${CPACK_PACKAGE_NAME} project" name)
  set(tools "[]")
  bom_tool(tools "${CMAKE_COMMAND}" "writes the bill of materials and the package")
  foreach(writer IN LISTS arg_WRITERS)
    bom_tool(tools "${writer}" "writes the package")
  endforeach()
  set(script "{}")
  bom_put(script application type)
  string(JSON script SET "${script}" supplier "${project}")
  bom_put(script "${CPACK_PACKAGE_NAME} cmake/sbom.cmake" name)
  bom_put(script "${CPACK_PACKAGE_VERSION}" version)
  bom_property(script tarvel-plinsk:role "writes the bill of materials")
  bom_append(tools "${script}")

  set(components "[]")
  # Of every component of the archive, the reference; of the programs,
  # what they are linked with.
  set(refs "")
  set(libraries "")
  set(compilers "")
  if(NOT name MATCHES "-Source\\.tar\\.gz$")
    if(NOT EXISTS "${CPACK_BOM_FACTS}")
      refuse("${package}" "no facts for its bill of materials in ${CPACK_BOM_FACTS}")
    endif()
    include("${CPACK_BOM_FACTS}")
    bom_tool(tools "${CPACK_BOM_MAKE_PROGRAM}" "builds the programs")
    # The operating system that the Debian packages come from, which the
    # archive does not hold.
    set(os "{}")
    bom_put(os operating-system type)
    bom_put(os "os:${DISTRO}" bom-ref)
    string(JSON os SET "${os}" supplier "{}")
    bom_put(os Debian supplier name)
    bom_put(os "${OS_NAME}" name)
    bom_put(os "${OS_VERSION}" version)
    bom_put(os excluded scope)
    bom_put(os "the distribution that the Debian packages named here come from" description)
    bom_append(components "${os}")
    list(APPEND refs "os:${DISTRO}")
    foreach(library IN LISTS BOM_LIBRARIES)
      if(BOM_${library}_expression)
        set(licences "[]")
        bom_licence(licences "${BOM_${library}_expression}")
      else()
        bom_named_licences(licences "${BOM_${library}_licence}" "${BOM_${library}_text}")
      endif()
      bom_debian(component "${BOM_${library}_package}" "${BOM_${library}_version}"
        "${BOM_${library}_architecture}" "${BOM_${library}_source}" "${BOM_${library}_built_using}"
        "${licences}" statically)
      bom_property(component tarvel-plinsk:library "${BOM_${library}_title}")
      bom_append(components "${component}")
      string(JSON ref GET "${component}" bom-ref)
      list(APPEND refs "${ref}")
      list(APPEND libraries "${ref}")
    endforeach()
    set(needed "")
    if(control)
      list(LENGTH refs before)
      bom_depends("${control}")
      list(SUBLIST refs ${before} -1 needed)
    else()
      # What Windows supplies: parts of the system, not of the archive.
      bom_imports(imports "${root}" ${files})
      set(windows "")
      foreach(import IN LISTS imports)
        set(component "{}")
        bom_put(component library type)
        bom_put(component "import:${import}" bom-ref)
        if(import MATCHES "\\.dll$")
          string(JSON component SET "${component}" supplier "{}")
          bom_put(component Microsoft supplier name)
          bom_put(component "a part of Windows, which the archive does not hold" description)
        endif()
        bom_put(component "${import}" name)
        bom_put(component excluded scope)
        bom_property(component tarvel-plinsk:linked "at run time")
        if(import MATCHES "\\.dll$")
          if(windows STREQUAL "")
            set(windows "{}")
            bom_put(windows operating-system type)
            bom_put(windows os:windows bom-ref)
            string(JSON windows SET "${windows}" supplier "{}")
            bom_put(windows Microsoft supplier name)
            bom_put(windows windows name)
            bom_put(windows excluded scope)
            bom_put(windows "the system that the programs run on, which supplies the DLLs they import" description)
            list(APPEND refs os:windows)
          endif()
          bom_append(windows "${component}" components)
        else()
          bom_append(components "${component}")
        endif()
        list(APPEND refs "import:${import}")
      endforeach()
      if(NOT windows STREQUAL "")
        bom_append(components "${windows}")
      endif()
    endif()
    # Each as its package URL.
    foreach(compiler IN LISTS BOM_COMPILERS)
      string(REPLACE " " ";" compiler "${compiler}")
      bom_package_tool(tools ${compiler} "compiles or links the programs")
      list(GET compiler 0 compiler_name)
      list(GET compiler 2 compiler_architecture)
      execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}"
        "${compiler_name}:${compiler_architecture}" OUTPUT_VARIABLE source ERROR_QUIET)
      bom_purl(compiler ${compiler} SOURCE "${source}")
      list(APPEND compilers "${compiler}")
    endforeach()
    foreach(headers IN LISTS BOM_HEADERS)
      string(REPLACE " " ";" headers "${headers}")
      bom_package_tool(tools ${headers} "its headers are compiled into the programs")
    endforeach()
  endif()

  # The archive's own entry first, written once its files are known.
  set(graph "[{}]")
  set(archive_needs "[]")
  foreach(file IN LISTS files)
    file(SHA256 "${root}/${file}" sum)
    set(path "${file}")
    if(control)
      # As a Debian package installs it.
      set(path "/${file}")
    endif()
    set(component "{}")
    bom_put(component file type)
    bom_put(component "file:${path}" bom-ref)
    bom_put(component "${path}" name)
    set(hash "{}")
    bom_put(hash SHA-256 alg)
    bom_put(hash "${sum}" content)
    bom_append(component "${hash}" hashes)
    bom_append(components "${component}")
    set(quoted "")
    bom_string(quoted "file:${path}")
    bom_append(archive_needs "${quoted}")
    # A program depends on the libraries linked into it, and on what it
    # needs at run time: a .deb's Depends, or its own imports.
    set(linked "[]")
    if(NOT name MATCHES "-Source\\.tar\\.gz$" AND (file MATCHES "\\.exe$" OR file MATCHES "(^|/)bin/[^/]+$"))
      set(own "${needed}")
      if(NOT control)
        bom_imports(imports "${root}" "${file}")
        list(TRANSFORM imports PREPEND "import:")
        set(own "${imports}")
      endif()
      foreach(ref IN LISTS libraries own)
        bom_string(quoted "${ref}")
        bom_append(linked "${quoted}")
      endforeach()
    endif()
    set(dependency "{}")
    bom_put(dependency "file:${path}" ref)
    string(JSON dependency SET "${dependency}" dependsOn "${linked}")
    bom_append(graph "${dependency}")
  endforeach()
  # Every other component depends on nothing that the bill names.
  foreach(ref IN LISTS refs)
    set(dependency "{}")
    bom_put(dependency "${ref}" ref)
    string(JSON dependency SET "${dependency}" dependsOn "[]")
    bom_append(graph "${dependency}")
  endforeach()

  # The archive, named by its own file name so that no two archives of a
  # release are taken for one project.
  bom_purl_part(file_name "${name}")
  set(archive_purl "pkg:generic/${CPACK_PACKAGE_NAME}@${CPACK_PACKAGE_VERSION}?file_name=${file_name}")
  file(SHA256 "${package}" sum)
  set(archive "{}")
  bom_put(archive application type)
  bom_put(archive "${archive_purl}" bom-ref)
  string(JSON archive SET "${archive}" supplier "${project}")
  string(JSON archive SET "${archive}" manufacturer "${project}")
  bom_put(archive "${name}" name)
  bom_put(archive "${CPACK_PACKAGE_VERSION}" version)
  set(hash "{}")
  bom_put(hash SHA-256 alg)
  bom_put(hash "${sum}" content)
  bom_append(archive "${hash}" hashes)
  bom_licence(archive MIT licenses)
  bom_put(archive "${archive_purl}" purl)
  set(revision "{}")
  bom_put(revision "${commit}" uid)
  string(JSON archive SET "${archive}" pedigree "{}")
  bom_append(archive "${revision}" pedigree commits)
  bom_property(archive tarvel-plinsk:archive "${name}")
  foreach(compiler IN LISTS compilers)
    bom_property(archive tarvel-plinsk:compiler "${compiler}")
  endforeach()
  set(dependency "{}")
  bom_put(dependency "${archive_purl}" ref)
  string(JSON dependency SET "${dependency}" dependsOn "${archive_needs}")
  string(JSON graph SET "${graph}" 0 "${dependency}")

  string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(body "{}")
  string(JSON body SET "${body}" version 1)
  string(JSON body SET "${body}" metadata "{}")
  bom_put(body "${time}" metadata timestamp)
  set(phase "{}")
  bom_put(phase build phase)
  bom_append(body "${phase}" metadata lifecycles)
  string(JSON body SET "${body}" metadata tools "{}")
  string(JSON body SET "${body}" metadata tools components "${tools}")
  string(JSON body SET "${body}" metadata component "${archive}")
  string(JSON body SET "${body}" metadata manufacturer "${project}")
  string(JSON body SET "${body}" metadata supplier "${project}")
  string(JSON body SET "${body}" components "${components}")
  string(JSON body SET "${body}" dependencies "${graph}")
  # After the first two lines, the format's and the serial number's: so
  # the serial number, a name-based UUID (version 5) of everything else
  # that the file says, is read back from the file.
  string(REGEX REPLACE "^{\n" "" body "${body}")
  string(SHA256 digest "${body}\n")
  string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8
    NAME "tarvel-plinsk:${digest}" TYPE SHA1)
  file(WRITE "${bom}" "{\"bomFormat\":\"CycloneDX\",\"specVersion\":\"1.6\",\n\"serialNumber\":\"urn:uuid:${serial}\",\n${body}\n")
  file(SHA256 "${bom}" sum)
  file(WRITE "${bom}.sha256" "${sum}  ${name}.cdx.json\n")
endfunction()
