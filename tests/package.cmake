# Makes the release archive with CPack into an empty directory and
# checks it as a user downloads it: that exactly the named archive, its
# bill of materials and their checksum files came out, the checksum in the form sha256sum -c
# reads; that the archive holds exactly the entries given, each owned
# by root with the mode of its kind, whoever made it under whatever
# umask; and that its programs are stripped, with no symbol table and
# no debug information, and in a Debian package no .comment either.
#
# usage: cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DTYPE=build-type
#              -DDIRECTORY=dir -DNAME=file -DENTRIES=list -DPROGRAMS=list
#              -DREADELF=readelf|-DOBJDUMP=objdump -P package.cmake
#   DIRECTORY  where the archive is made
#   NAME       the archive's file name
#   ENTRIES    every file and directory it must hold, and nothing else;
#              of a Debian package, what it installs
#   PROGRAMS   those of them that are executables: ELF files are read
#              with READELF, Windows ones with OBJDUMP
#   STATIC     ON where the programs must be static, as a tar.gz's are:
#              no dynamic loader asked for, no shared library needed
#   REFUSED    instead, what CPack must say when it refuses to make the
#              archive, leaving none
cmake_minimum_required(VERSION 3.25)
# Tools' output is read in the C locale, whatever the caller's; its
# UTF-8 form, in which CMake's tar can open a path of letters beyond
# ASCII, as it cannot in plain C.
set(ENV{LC_ALL} C.UTF-8)

# The mode of each kind of entry, as a listing shows it, and the owner:
# root by number or by name, or none at all, which a zip records so.
set(directory_mode drwxr-xr-x)
set(program_mode -rwxr-xr-x)
set(file_mode -rw-r--r--)
set(owner "^(0|root) (0|root)$")

set(failed FALSE)
function(fail)
  message("${NAME}: " ${ARGN})
  set(failed TRUE PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${DIRECTORY}")
# Each CPack here runs inside a test run, which has not ended yet: no
# record of one is named, or packaging would be refused.
if(DEFINED REFUSED)
  execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -C "${TYPE}" -B "${DIRECTORY}"
    -D CPACK_TESTS_RECORD= RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  file(GLOB_RECURSE made RELATIVE "${DIRECTORY}" "${DIRECTORY}/*.tar.gz" "${DIRECTORY}/*.sha256")
  # CMake wraps the lines of an error.
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  string(FIND "${said}" "${NAME}: ${REFUSED}" at)
  if(status EQUAL 0 OR at LESS 0 OR made)
    message(FATAL_ERROR "${NAME}: CPack ended with ${status} and left \"${made}\"; "
      "expected a refusal that says \"${REFUSED}\" and no archive:\n${said}")
  endif()
  return()
endif()
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -C "${TYPE}" -B "${DIRECTORY}"
  -D CPACK_TESTS_RECORD= OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB made RELATIVE "${DIRECTORY}" "${DIRECTORY}/*.tar.gz" "${DIRECTORY}/*.zip"
  "${DIRECTORY}/*.deb" "${DIRECTORY}/*.sha256")
list(SORT made)
set(expected "${NAME};${NAME}.cdx.json.sha256;${NAME}.sha256")
file(GLOB boms RELATIVE "${DIRECTORY}" "${DIRECTORY}/*.cdx.json")
list(APPEND made ${boms})
list(SORT made)
list(APPEND expected "${NAME}.cdx.json")
list(SORT expected)
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "CPack made ${made}, expected ${expected}")
endif()

file(SHA256 "${DIRECTORY}/${NAME}" sum)
file(READ "${DIRECTORY}/${NAME}.sha256" line)
if(NOT line STREQUAL "${sum}  ${NAME}\n")
  fail("the checksum file holds \"${line}\", expected \"${sum}  ${NAME}\\n\"")
endif()

set(contents "${DIRECTORY}/contents")
file(REMOVE_RECURSE "${contents}")
file(ARCHIVE_EXTRACT INPUT "${DIRECTORY}/${NAME}" DESTINATION "${contents}")
# What a Debian package installs is in its data member; its ar members
# and its control files are files of root too.
set(listed "${DIRECTORY}/${NAME}")
if(NAME MATCHES "\\.deb$")
  set(members "${DIRECTORY}/members")
  file(REMOVE_RECURSE "${members}")
  file(RENAME "${contents}" "${members}")
  file(GLOB control "${members}/control.tar.*")
  file(GLOB listed "${members}/data.tar.*")
  file(ARCHIVE_EXTRACT INPUT "${listed}" DESTINATION "${contents}")
endif()
# The mode an entry must have: a program's, a directory's as unpacked,
# or a file's, as every member of a Debian package and its control files.
function(entry_mode result path)
  if(path IN_LIST PROGRAMS)
    set(${result} ${program_mode} PARENT_SCOPE)
  elseif(IS_DIRECTORY "${contents}/${path}")
    set(${result} ${directory_mode} PARENT_SCOPE)
  else()
    set(${result} ${file_mode} PARENT_SCOPE)
  endif()
endfunction()

# Checks the mode and owner of every entry of ARCHIVE, as CMake lists it.
function(check_entries archive)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tvf "${archive}"
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name "${archive}" NAME)
  set(where "")
  if(NOT name STREQUAL NAME)
    set(where "${name}: ")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    # mode, links, owner, group, size, day, month, time or year, path
    if(NOT line MATCHES "^([^ ]+) +[0-9]+ +([^ ]+) +([^ ]+) +[0-9]+ +[^ ]+ +[^ ]+ +[^ ]+ (.+)$")
      fail("${where}cannot read \"${line}\"")
      continue()
    endif()
    set(mode "${CMAKE_MATCH_1}")
    set(who "${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
    string(REGEX REPLACE "^\\./|/$" "" path "${CMAKE_MATCH_4}")
    entry_mode(wanted "${path}")
    if(NOT mode STREQUAL wanted)
      fail("${where}${path} has mode ${mode}, expected ${wanted}")
    endif()
    if(NOT who MATCHES "${owner}")
      fail("${where}${path} is owned by ${who}, expected root")
    endif()
  endforeach()
  set(failed ${failed} PARENT_SCOPE)
endfunction()

if(NOT ENTRIES)
  message(FATAL_ERROR "${NAME}: no entries given to check it against")
endif()
file(GLOB_RECURSE held RELATIVE "${contents}" LIST_DIRECTORIES TRUE "${contents}/*")
list(SORT held)
list(SORT ENTRIES)
if(NOT held STREQUAL ENTRIES)
  string(REPLACE ";" "\n  " held "${held}")
  string(REPLACE ";" "\n  " ENTRIES "${ENTRIES}")
  fail("holds\n  ${held}\nexpected\n  ${ENTRIES}")
endif()

if(NAME MATCHES "\\.deb$")
  check_entries("${DIRECTORY}/${NAME}")
  check_entries("${control}")
endif()
check_entries("${listed}")

foreach(program IN LISTS PROGRAMS)
  set(path "${contents}/${program}")
  if(NOT EXISTS "${path}")
    continue()
  endif()
  if(program MATCHES "\\.exe$")
    execute_process(COMMAND "${OBJDUMP}" -f -h "${path}" OUTPUT_VARIABLE headers
      COMMAND_ERROR_IS_FATAL ANY)
    set(unstripped "HAS_SYMS|HAS_DEBUG| \\.debug")
  else()
    execute_process(COMMAND "${READELF}" -SW "${path}" OUTPUT_VARIABLE headers
      COMMAND_ERROR_IS_FATAL ANY)
    set(unstripped " \\.(symtab|debug_[a-z_]+) ")
    # Debian's own tools strip the compiler's notes too.
    if(NAME MATCHES "\\.deb$")
      set(unstripped " \\.(symtab|debug_[a-z_]+|comment) ")
    endif()
  endif()
  string(REGEX MATCHALL "${unstripped}" found "${headers}")
  if(found)
    list(TRANSFORM found STRIP)
    list(REMOVE_DUPLICATES found)
    list(JOIN found ", " found)
    fail("${program} is not stripped: it has ${found}")
  endif()
  if(STATIC)
    execute_process(COMMAND "${READELF}" -lW "${path}" OUTPUT_VARIABLE segments
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${READELF}" -dW "${path}" OUTPUT_VARIABLE dynamic
      COMMAND_ERROR_IS_FATAL ANY)
    if(segments MATCHES "\n *INTERP ")
      fail("${program} is not static: it asks for a dynamic loader")
    endif()
    if(dynamic MATCHES "\\(NEEDED\\)")
      fail("${program} is not static: it needs shared libraries")
    endif()
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${NAME}: the archive is not as the README says")
endif()
