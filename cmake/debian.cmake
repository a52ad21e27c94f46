# What a Debian package holds beyond the programs, made at configure
# time into debian/ of the build tree: the manual pages compressed, a
# copyright file in Debian's machine-readable format, and the changelog
# in Debian's format that the top level made from NEWS, with each gzip
# made -n, so that no name or time of the build goes in.
set(debian ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/man/tarvel.1 ${CMAKE_SOURCE_DIR}/man/plinsk.1)
find_program(GZIP gzip REQUIRED)
function(compress from to)
  execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${from} OUTPUT_FILE ${to}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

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

file(WRITE ${debian}/changelog "${debian_changelog}")
compress(${debian}/changelog ${debian}/changelog.gz)
foreach(page IN ITEMS tarvel.1 plinsk.1)
  compress(${CMAKE_SOURCE_DIR}/man/${page} ${debian}/${page}.gz)
endforeach()
