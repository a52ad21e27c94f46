# What a Debian package holds beyond the programs, made at configure
# time into debian/ of the build tree: the manual pages compressed, a
# copyright file in Debian's machine-readable format, and a changelog
# in Debian's format made from NEWS, dated from the commit, with each
# gzip made -n, so that no name or time of the build goes in.
include(${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
set(debian ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/NEWS ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/man/tarvel.1 ${CMAKE_SOURCE_DIR}/man/plinsk.1)
find_program(GZIP gzip REQUIRED)
function(compress from to)
  execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${from} OUTPUT_FILE ${to}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(CPACK_PACKAGE_CONTACT "tarvel and plinsk maintainers <maintainers@tarvel-plinsk.invalid>")

# The licence's text, after its copyright line, as the copyright file's
# continuation lines: indented, an empty line a lone dot.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE lines)
list(FIND lines "Copyright (c) 2026 The tarvel and plinsk authors" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE has no copyright line of the tarvel and plinsk authors")
endif()
math(EXPR start "${start} + 2")
list(SUBLIST lines ${start} -1 lines)
set(licence "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    set(line .)
  endif()
  string(APPEND licence " ${line}\n")
endforeach()
file(WRITE ${debian}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: 2026 The tarvel and plinsk authors
License: Expat
${licence}")

# Each "tarvel-plinsk VERSION" line of NEWS opens an entry; the lines up
# to the next are its items, as Debian writes them.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(trailer " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS news)
set(changelog "")
set(versions "")
foreach(line IN LISTS news)
  if(line MATCHES "^${PROJECT_NAME} ([0-9.]+)$")
    if(versions)
      string(REGEX REPLACE "\n+$" "\n\n${trailer}\n" changelog "${changelog}")
    endif()
    list(APPEND versions ${CMAKE_MATCH_1})
    string(APPEND changelog "${PROJECT_NAME} (${CMAKE_MATCH_1}) unstable; urgency=medium\n")
  else()
    string(APPEND changelog "${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n+$" "\n\n${trailer}" changelog "${changelog}")
list(GET versions 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS begins with ${newest}, not with ${PROJECT_VERSION}")
endif()
file(WRITE ${debian}/changelog "${changelog}")
compress(${debian}/changelog ${debian}/changelog.gz)
foreach(page IN ITEMS tarvel.1 plinsk.1)
  compress(${CMAKE_SOURCE_DIR}/man/${page} ${debian}/${page}.gz)
endforeach()
