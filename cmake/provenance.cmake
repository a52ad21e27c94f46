# Writes the provenance record of a release into its set of files,
# tarvel-plinsk-VERSION.intoto.json and its .sha256: an in-toto
# Statement v1 whose subjects are every other file of the set with its
# SHA-256, and whose predicate, SLSA provenance v1, records the commit,
# the tag it is released as, the presets, the source package's digest,
# and every Debian package that the archives' bills of materials name
# with the SHA-256 of its .deb: the libraries linked in, the compilers,
# the packages whose headers are compiled in, and the tools that built
# and wrote the archives. It is not signed, and holds no time and no id
# of the run, which nobody could check: made again from the same set,
# it is the same file.
#
# usage: cmake -DSET=dir -DVERSION=version -DCOMMIT=id "-DPRESETS=a;b" -P provenance.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sbom.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)

set(name tarvel-plinsk-${VERSION}.intoto.json)
set(record "${SET}/${name}")
file(REMOVE "${record}" "${record}.sha256")
file(GLOB files RELATIVE "${SET}" "${SET}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${SET} holds nothing to record the provenance of")
endif()

# Each Debian package that the bill BOM names at PATH (an array of
# components) with a .deb's hash, as "purl sha256", into the list
# PACKAGES.
function(debian_packages bom)
  string(JSON count ERROR_VARIABLE none LENGTH "${bom}" ${ARGN})
  if(none OR count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON purl ERROR_VARIABLE none GET "${bom}" ${ARGN} ${index} purl)
    if(none OR NOT purl MATCHES "^pkg:deb/")
      continue()
    endif()
    string(JSON sum ERROR_VARIABLE none GET "${bom}" ${ARGN} ${index} hashes 0 content)
    if(none)
      continue()
    endif()
    list(APPEND packages "${purl} ${sum}")
  endforeach()
  set(packages "${packages}" PARENT_SCOPE)
endfunction()

set(subjects "[]")
set(source "")
set(packages "")
foreach(file IN LISTS files)
  file(SHA256 "${SET}/${file}" sum)
  set(subject "{\"digest\":{}}")
  bom_put(subject "${file}" name)
  bom_put(subject "${sum}" digest sha256)
  bom_append(subjects "${subject}")
  if(file STREQUAL "tarvel-plinsk-${VERSION}-Source.tar.gz")
    set(source "${subject}")
  endif()
  if(file MATCHES "\\.cdx\\.json$")
    file(READ "${SET}/${file}" bom)
    debian_packages("${bom}" components)
    debian_packages("${bom}" metadata tools components)
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

set(dependencies "[{\"digest\":{}}]")
bom_put(dependencies tarvel-plinsk 0 name)
bom_put(dependencies "${COMMIT}" 0 digest gitCommit)
if(NOT source STREQUAL "")
  bom_append(dependencies "${source}")
endif()
foreach(package IN LISTS packages)
  string(REPLACE " " ";" package "${package}")
  list(GET package 0 purl)
  list(GET package 1 sum)
  if(NOT purl MATCHES "^pkg:deb/debian/([^@]+)@")
    message(FATAL_ERROR "${purl} is not the package URL of a Debian package")
  endif()
  string(REPLACE "%2B" "+" package_name "${CMAKE_MATCH_1}")
  set(dependency "{\"digest\":{}}")
  bom_put(dependency "${purl}" uri)
  bom_put(dependency "${package_name}" name)
  bom_put(dependency "${sum}" digest sha256)
  bom_append(dependencies "${dependency}")
endforeach()

set(external "{\"presets\":[]}")
bom_put(external "${COMMIT}" commit)
bom_put(external "v${VERSION}" tag)
foreach(preset IN LISTS PRESETS)
  bom_string(preset_json "${preset}")
  bom_append(external "${preset_json}" presets)
endforeach()
bom_put(external "tarvel-plinsk-${VERSION}-Source.tar.gz" source)
set(definition "{\"internalParameters\":{}}")
# What makes a release, and who: HACKING.md's section, and the release
# command run on the maintainer's machine.
bom_put(definition "https://tarvel-plinsk.invalid/HACKING.md#making-a-release" buildType)
string(JSON definition SET "${definition}" externalParameters "${external}")
bom_put(definition "$ENV{SOURCE_DATE_EPOCH}" internalParameters SOURCE_DATE_EPOCH)
string(JSON definition SET "${definition}" resolvedDependencies "${dependencies}")
set(statement "{\"predicate\":{\"runDetails\":{\"builder\":{}}}}")
bom_put(statement "https://in-toto.io/Statement/v1" _type)
string(JSON statement SET "${statement}" subject "${subjects}")
bom_put(statement "https://slsa.dev/provenance/v1" predicateType)
string(JSON statement SET "${statement}" predicate buildDefinition "${definition}")
bom_put(statement "https://tarvel-plinsk.invalid/cmake/release.sh" predicate runDetails builder id)
file(WRITE "${record}" "${statement}\n")
file(SHA256 "${record}" sum)
file(WRITE "${record}.sha256" "${sum}  ${name}\n")
