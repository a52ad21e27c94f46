# Writes the notices of the third-party code that a static link puts
# into the programs, for their archive: each library with the version
# the toolchain holds and its licence, and its notices in full, read
# from the copyright files that Debian installs with the toolchain.
# Whatever cannot be read is set in NOTICES_MISSING instead, so that a
# package is refused rather than made without it.
#
# notices(OUTPUT file LIBRARIES name... [CRLF])
#   CRLF    for Windows, beside LICENSE.txt rather than LICENSE
#   glibc   the GNU C Library
#   libgcc  GCC's runtime library
#   mingw   the mingw-w64 runtime
#   gdtoa   its gdtoa and pformat code, under Lucent's notice
#   msvc    Visual Studio's C and C++ runtime, which no Debian file names

# Sets PACKAGE, VERSION, UPSTREAM (the version less Debian's part) and
# SOURCE (the source package and its version) of the Debian package
# that holds FILE, and COPYRIGHT to its copyright file; or PROBLEM.
function(owner_of file)
  set(problem "")
  find_program(DPKG_QUERY dpkg-query)
  file(REAL_PATH "${file}" path)
  if(NOT DPKG_QUERY)
    set(problem "no dpkg-query to find the package of ${file}")
  else()
    execute_process(COMMAND ${DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE failed ERROR_QUIET)
    string(REGEX REPLACE "[:,].*" "" package "${owner}")
    if(failed OR package STREQUAL "")
      set(problem "no Debian package holds ${path}")
    else()
      execute_process(COMMAND ${DPKG_QUERY} -W
        "-f=\${Version}\n\${source:Package} \${source:Version}" ${package}
        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCH "^([^\n]*)\n(.*)$" fields "${fields}")
      set(version "${CMAKE_MATCH_1}")
      set(source "${CMAKE_MATCH_2}")
      string(REGEX MATCH "^([0-9]+:)?([0-9][0-9A-Za-z.]*)" upstream "${version}")
      set(upstream "${CMAKE_MATCH_2}")
      set(copyright /usr/share/doc/${package}/copyright)
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${copyright})
      if(NOT EXISTS ${copyright})
        set(problem "${package} has no copyright file ${copyright}")
      endif()
    endif()
  endif()
  foreach(name IN ITEMS package version upstream source copyright problem)
    set(${name} "${${name}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Reads FILE into RESULT, where it holds TEXT; otherwise appends to
# PROBLEMS why not.
function(read_text result file text)
  if(NOT EXISTS "${file}")
    set(problems "${problems};${file} is missing" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  if(at LESS 0)
    set(problems "${problems};${file} does not say \"${text}\"" PARENT_SCOPE)
  endif()
  set(${result} "${content}" PARENT_SCOPE)
endfunction()

set(notices_rule "------------------------------------------------------------------------")

function(notices)
  cmake_parse_arguments(PARSE_ARGV 0 arg "CRLF" "OUTPUT" "LIBRARIES")
  set(licence LICENSE)
  if(arg_CRLF)
    set(licence LICENSE.txt)
  endif()
  set(problems "")
  set(sections "")
  foreach(library IN LISTS arg_LIBRARIES)
    if(library STREQUAL "msvc")
      string(APPEND sections "Library: Microsoft C and C++ runtime, linked statically
Version: that of Visual Studio ${CMAKE_CXX_COMPILER_VERSION}
Licence: the licence terms of the Visual Studio that built the programs

${notices_rule}

")
      continue()
    endif()
    # The compiler names the archive that the link takes the library from.
    set(ask -print-file-name=libmingwex.a)
    if(library STREQUAL "glibc")
      set(ask -print-file-name=libc.a)
    elseif(library STREQUAL "libgcc")
      set(ask -print-libgcc-file-name)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${ask}
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    owner_of("${file}")
    if(problem)
      list(APPEND problems "${problem}")
      continue()
    endif()
    set(from "from Debian's package ${package} ${version} (source package ${source})")

    if(library STREQUAL "glibc")
      read_text(copyright_text ${copyright} "GNU Lesser General Public")
      read_text(lgpl /usr/share/common-licenses/LGPL-2.1 "Version 2.1, February 1999")
      string(REPLACE " " "=" source_request "${source}")
      string(APPEND sections "Library: GNU C Library
Version: ${upstream}, ${from}
Licence: GNU Lesser General Public License, version 2.1 or later

The programs are linked statically with the GNU C Library. What its
licence asks of such a program (section 6) is met so:

- The library's source: the GNU C Library these programs hold was
  built from Debian's source package ${source}, which a Debian
  system with source lists fetches with
  \"apt-get source ${source_request}\".
- Relinking: the source package of these programs,
  ${PROJECT_NAME}-${PROJECT_VERSION}-Source.tar.gz, holds their
  complete source and how to build them (README.md). Built with a
  modified GNU C Library in the toolchain's place, the programs are
  linked with that library instead.

Debian's copyright file of the library, and the licence's text, follow.

${notices_rule}
${copyright_text}
${notices_rule}
${lgpl}
${notices_rule}

")
    elseif(library STREQUAL "libgcc")
      read_text(copyright_text ${copyright} "GCC RUNTIME LIBRARY EXCEPTION")
      string(APPEND sections "Library: GCC runtime library (libgcc)
Version: ${upstream}, ${from}
Licence: GNU General Public License, version 3 or later, with the GCC
  Runtime Library Exception, version 3.1

The exception lets a program that GCC compiled be distributed with
this code under terms of the program's own choice, and asks for no
notice; the library is named here so that a reader sees it was
considered.

${notices_rule}

")
    elseif(library STREQUAL "mingw")
      read_text(copyright_text ${copyright} "License: ZPL-2.1")
      string(APPEND sections "Library: mingw-w64 runtime
Version: ${upstream}, ${from}
Licence: Zope Public License, version 2.1, and the others that its
  copyright file below names

The licence asks that a distribution in binary form reproduce the
copyright notice, the conditions and the disclaimer: Debian's copyright
file of the runtime, which holds them, follows in full.

${notices_rule}
${copyright_text}
${notices_rule}

")
    elseif(library STREQUAL "gdtoa")
      read_text(copyright_text ${copyright} "License: Lucent")
      # Each paragraph of the copyright file that covers the gdtoa or
      # pformat code; a semicolon would split CMake's list of them.
      string(ASCII 26 semicolon)
      string(REPLACE ";" "${semicolon}" text "${copyright_text}")
      string(REGEX MATCHALL "Files:[^\n]*(gdtoa|pformat)[^\n]*\n([^\n]+\n)*" paragraphs "${text}")
      list(JOIN paragraphs "\n" paragraphs)
      string(REPLACE "${semicolon}" ";" paragraphs "${paragraphs}")
      string(APPEND sections "Library: gdtoa and mingw_pformat, in the mingw-w64 runtime
Version: as the mingw-w64 runtime ${upstream}, ${from}
Licence: Lucent Technologies' and David M. Gay's permission notices

The programs' printf formats through this code. Its notices ask that
the copyright notice, the permission notice and the warranty
disclaimer appear in the documentation: they are these, from Debian's
copyright file of the mingw-w64 runtime.

${notices_rule}
${paragraphs}${notices_rule}

")
    endif()
  endforeach()

  list(FILTER problems EXCLUDE REGEX "^$")
  set(NOTICES_MISSING "${problems}" PARENT_SCOPE)
  if(problems)
    file(REMOVE "${arg_OUTPUT}")
    return()
  endif()
  set(text "Third-party notices of tarvel and plinsk ${PROJECT_VERSION}

The programs tarvel and plinsk are linked statically: besides their own
code, under the MIT licence in ${licence}, they hold code of the libraries
below, each named with its version, its licence and its notices.

${notices_rule}

${sections}")
  string(REGEX REPLACE "\n+$" "\n" text "${text}")
  if(arg_CRLF)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE "${arg_OUTPUT}.new" "${text}")
  file(COPY_FILE "${arg_OUTPUT}.new" "${arg_OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${arg_OUTPUT}.new")
endfunction()
