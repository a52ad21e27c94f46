# Makes the release archive with CPack into an empty directory and
# checks it as a user downloads it: that exactly the named archive and
# its checksum file came out, the checksum in the form sha256sum -c
# reads; that the archive holds exactly the entries given; and that its
# programs are stripped, with no symbol table and no debug information.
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
cmake_minimum_required(VERSION 3.25)

set(failed FALSE)
function(fail)
  message("${NAME}: " ${ARGN})
  set(failed TRUE PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${DIRECTORY}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -C "${TYPE}" -B "${DIRECTORY}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB made RELATIVE "${DIRECTORY}" "${DIRECTORY}/*.tar.gz" "${DIRECTORY}/*.zip"
  "${DIRECTORY}/*.deb" "${DIRECTORY}/*.sha256")
list(SORT made)
if(NOT made STREQUAL "${NAME};${NAME}.sha256")
  message(FATAL_ERROR "CPack made ${made}, expected ${NAME} and ${NAME}.sha256")
endif()

file(SHA256 "${DIRECTORY}/${NAME}" sum)
file(READ "${DIRECTORY}/${NAME}.sha256" line)
if(NOT line STREQUAL "${sum}  ${NAME}\n")
  fail("the checksum file holds \"${line}\", expected \"${sum}  ${NAME}\\n\"")
endif()

set(contents "${DIRECTORY}/contents")
file(REMOVE_RECURSE "${contents}")
file(ARCHIVE_EXTRACT INPUT "${DIRECTORY}/${NAME}" DESTINATION "${contents}")
# What a Debian package installs is in its data member.
if(NAME MATCHES "\\.deb$")
  file(GLOB data "${contents}/data.tar.*")
  file(MAKE_DIRECTORY "${DIRECTORY}/data")
  file(ARCHIVE_EXTRACT INPUT "${data}" DESTINATION "${DIRECTORY}/data")
  file(REMOVE_RECURSE "${contents}")
  file(RENAME "${DIRECTORY}/data" "${contents}")
endif()
file(GLOB_RECURSE held RELATIVE "${contents}" LIST_DIRECTORIES TRUE "${contents}/*")
list(SORT held)
list(SORT ENTRIES)
if(NOT held STREQUAL ENTRIES)
  string(REPLACE ";" "\n  " held "${held}")
  string(REPLACE ";" "\n  " ENTRIES "${ENTRIES}")
  fail("holds\n  ${held}\nexpected\n  ${ENTRIES}")
endif()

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
  endif()
  string(REGEX MATCHALL "${unstripped}" found "${headers}")
  if(found)
    list(TRANSFORM found STRIP)
    list(REMOVE_DUPLICATES found)
    list(JOIN found ", " found)
    fail("${program} is not stripped: it has ${found}")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${NAME}: the archive is not as the README says")
endif()
