# Writes the notices of the third-party code that a static link puts
# into the programs, for their archive: each library with the version
# the toolchain holds and its licence, and its notices in full, read
# from the copyright files that Debian installs with the toolchain.
# Whatever cannot be read is set in NOTICES_MISSING instead, so that a
# package is refused rather than made without it.
#
# notices(OUTPUT file LIBRARIES name... [CRLF] [RUNTIME msvcrt|ucrt])
#   CRLF    for Windows, beside LICENSE.txt rather than LICENSE, and in
#           UTF-8 with a byte order mark where it is not ASCII, as
#           Notepad before Windows 10 needs to read it so
#   RUNTIME the C runtime that a mingw-w64 build links
#   glibc   the GNU C Library
#   libgcc  GCC's runtime library
#   mingw   the objects of the mingw-w64 runtime that the programs link,
#           as mingw-w64-objects.txt names them, and the paragraphs of
#           Debian's copyright file that cover their source files
#   msvc    Visual Studio's C and C++ runtime, which no Debian file names

# Sets PACKAGE (its name, and :ARCH where that is not the machine's own
# architecture), PLAIN (its name alone), ARCHITECTURE (dpkg's), VERSION,
# UPSTREAM (the version less Debian's part), SOURCE (the source package
# and its version) and BUILT_USING (each "name version" that its
# Built-Using field names, as a cross toolchain's package names the
# source of what it holds) of the Debian package that holds FILE, and
# COPYRIGHT to its copyright file; or PROBLEM, a list of what is wrong.
# With SOURCE_NAME, a package built from another source is a problem: a
# cross toolchain's copy of a library is built from a source of its own.
function(owner_of file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_NAME" "")
  set(problem "")
  find_program(DPKG_QUERY dpkg-query)
  file(REAL_PATH "${file}" path)
  if(NOT DPKG_QUERY)
    set(problem "no dpkg-query to find the package of ${file}")
  else()
    execute_process(COMMAND ${DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner
      RESULT_VARIABLE failed ERROR_QUIET)
    # A package of which several architectures can be installed is
    # NAME:ARCH; it is named so where ARCH is not the machine's own.
    string(REGEX REPLACE "(, |: ).*" "" query "${owner}")
    string(REGEX REPLACE ":.*" "" plain "${query}")
    set(package ${query})
    if(query MATCHES ":(.*)$")
      execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE own
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      if(CMAKE_MATCH_1 STREQUAL own)
        set(package ${plain})
      endif()
    endif()
    if(failed OR query STREQUAL "")
      set(problem "no Debian package holds ${path}")
    else()
      execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Architecture}" ${query}
        OUTPUT_VARIABLE architecture COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${DPKG_QUERY} -W
        "-f=\${Version}\n\${source:Package} \${source:Version}\n\${Built-Using}" ${query}
        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCH "^([^\n]*)\n([^\n]*)\n" head "${fields}")
      set(version "${CMAKE_MATCH_1}")
      set(source "${CMAKE_MATCH_2}")
      if(arg_SOURCE_NAME AND NOT source MATCHES "^${arg_SOURCE_NAME} ")
        set(problem "${package} is built from ${source}, not from ${arg_SOURCE_NAME}")
      endif()
      # An empty field leaves no match to read.
      string(REGEX REPLACE "^[^\n]*\n[^\n]*\n" "" built "${fields}")
      string(REGEX MATCHALL "[^ ,]+ \\(= [^)]+\\)" built "${built}")
      set(built_using "")
      foreach(entry IN LISTS built)
        string(REGEX REPLACE "^([^ ]+) \\(= ([^)]+)\\)$" "\\1 \\2" entry "${entry}")
        list(APPEND built_using "${entry}")
      endforeach()
      string(REGEX MATCH "^([0-9]+:)?([0-9][0-9A-Za-z.]*)" upstream "${version}")
      set(upstream "${CMAKE_MATCH_2}")
      set(copyright /usr/share/doc/${plain}/copyright)
      if(NOT EXISTS ${copyright})
        list(APPEND problem "${package} has no copyright file ${copyright}")
      else()
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
          ${copyright})
      endif()
    endif()
  endif()
  foreach(name IN ITEMS package plain architecture version upstream source built_using copyright
      problem)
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

# The objects of the mingw-w64 runtime that a build for RUNTIME links, as
# mingw-w64-objects.txt names them, into OBJECTS, and their source files
# into SOURCES.
function(mingw_objects runtime)
  set(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-w64-objects.txt)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines REGEX "^[^#]")
  set(objects "")
  set(sources "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) +([^ ]+) +([^ ]+)$")
      message(FATAL_ERROR "${table}: \"${line}\" is not a runtime, an object and a source")
    endif()
    if(CMAKE_MATCH_1 STREQUAL "all" OR CMAKE_MATCH_1 STREQUAL runtime)
      list(APPEND objects "${CMAKE_MATCH_2}")
      list(APPEND sources "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(objects "${objects}" PARENT_SCOPE)
  set(sources "${sources}" PARENT_SCOPE)
endfunction()

# Reads the paragraphs of COPYRIGHT, a copyright file in Debian's
# machine-readable format, that cover the SOURCES: into PARAGRAPHS, in
# the file's order, followed by the stand-alone paragraph of each licence
# that a paragraph names without its text; and the licences they name,
# each once, into LICENCES. A file is covered, as the format has it, by
# the last paragraph that matches it; and also by each earlier one that
# names it by its own path, as Debian's file of mingw-w64 names
# mingw_pformat.c under Lucent's notice and, by a wildcard, under Keith
# Marshall's, and the file holds both. Appends to PROBLEMS what is not
# there.
function(covering_paragraphs copyright)
  file(READ ${copyright} text)
  # CMake's lists split at semicolons and keep square brackets together.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REGEX REPLACE "\n\n+" ";" all "${text}")
  set(files_paragraphs "")
  foreach(paragraph IN LISTS all)
    string(REGEX REPLACE "\n$" "" paragraph "${paragraph}")
    if(paragraph MATCHES "^License:[ \t]*([^\n]+)\n")
      set("standalone_${CMAKE_MATCH_1}" "${paragraph}")
    elseif(paragraph MATCHES "^Files:")
      list(APPEND files_paragraphs "${paragraph}")
    endif()
  endforeach()
  list(LENGTH files_paragraphs count)
  if(count EQUAL 0)
    set(problems "${problems};${copyright} has no Files paragraph of Debian's format" PARENT_SCOPE)
    return()
  endif()
  math(EXPR last "${count} - 1")

  set(chosen "")
  foreach(source IN LISTS ARGN)
    set(covering "")
    foreach(index RANGE ${last})
      list(GET files_paragraphs ${index} paragraph)
      string(REGEX MATCH "^Files:([^\n]*(\n[ \t][^\n]*)*)" globs "${paragraph}")
      string(REGEX MATCHALL "[^ \t\n]+" globs "${CMAKE_MATCH_1}")
      foreach(glob IN LISTS globs)
        # * and ? match a slash too.
        string(REGEX REPLACE "([.+()^$|\\\\])" "\\\\\\1" regex "${glob}")
        string(REPLACE "*" ".*" regex "${regex}")
        string(REPLACE "?" "." regex "${regex}")
        if(source MATCHES "^${regex}$")
          if(glob STREQUAL source)
            list(APPEND chosen ${index})
          endif()
          set(covering ${index})
        endif()
      endforeach()
    endforeach()
    if(covering STREQUAL "")
      list(APPEND problems "no paragraph of ${copyright} covers ${source}")
    else()
      list(APPEND chosen ${covering})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES chosen)
  list(SORT chosen COMPARE NATURAL)

  set(paragraphs "")
  set(licences "")
  set(texts "")
  foreach(index IN LISTS chosen)
    list(GET files_paragraphs ${index} paragraph)
    string(APPEND paragraphs "${paragraph}\n\n")
    string(REGEX MATCH "\nLicense:[ \t]*([^\n]*)(\n[ \t])?" field "${paragraph}")
    set(has_text "${CMAKE_MATCH_2}")
    # An expression such as "BSD-2-clause-NetBSD and ISC" names each.
    string(REGEX REPLACE " (and|or) |, " ";" names "${CMAKE_MATCH_1}")
    foreach(name IN LISTS names)
      list(APPEND licences "${name}")
      if(NOT has_text)
        if(NOT DEFINED "standalone_${name}")
          list(APPEND problems "${copyright} has no text of the licence ${name}")
        else()
          list(APPEND texts "${name}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES licences)
  list(REMOVE_DUPLICATES texts)
  foreach(name IN LISTS texts)
    string(APPEND paragraphs "${standalone_${name}}\n\n")
  endforeach()
  string(REPLACE "${semicolon}" ";" paragraphs "${paragraphs}")
  string(REPLACE "${open}" "[" paragraphs "${paragraphs}")
  string(REPLACE "${close}" "]" paragraphs "${paragraphs}")
  list(JOIN licences ", " licences)
  set(paragraphs "${paragraphs}" PARENT_SCOPE)
  set(licences "${licences}" PARENT_SCOPE)
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Without OUTPUT, only the facts are found, for the bill of materials.
function(notices)
  cmake_parse_arguments(PARSE_ARGV 0 arg "CRLF" "OUTPUT;RUNTIME" "LIBRARIES")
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
    # With the build's flags, which may name where the libraries are.
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${ask}
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(source_name "")
    if(library STREQUAL "glibc")
      set(source_name SOURCE_NAME glibc)
    endif()
    owner_of("${file}" ${source_name})
    if(problem)
      list(APPEND problems "${problem}")
      continue()
    endif()
    set(from "from Debian's package ${package} ${version}, built from its source package ${source}")
    # The bill of materials is written from these same facts.
    set_property(GLOBAL APPEND PROPERTY BOM_LIBRARIES ${library})
    foreach(fact IN ITEMS architecture version source built_using)
      set_property(GLOBAL PROPERTY BOM_${library}_${fact} "${${fact}}")
    endforeach()
    set_property(GLOBAL PROPERTY BOM_${library}_package "${plain}")

    if(library STREQUAL "glibc")
      read_text(copyright_text ${copyright} "GNU Lesser General Public")
      read_text(lgpl /usr/share/common-licenses/LGPL-2.1 "Version 2.1, February 1999")
      string(REPLACE " " "=" source_request "${source}")
      set_property(GLOBAL PROPERTY BOM_glibc_title "GNU C Library")
      set_property(GLOBAL PROPERTY BOM_glibc_expression "LGPL-2.1-or-later")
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
      set_property(GLOBAL PROPERTY BOM_libgcc_title "GCC runtime library (libgcc)")
      set_property(GLOBAL PROPERTY BOM_libgcc_expression
        "GPL-3.0-or-later WITH GCC-exception-3.1")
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
      mingw_objects("${arg_RUNTIME}")
      covering_paragraphs(${copyright} ${sources})
      set(listing "")
      foreach(object source IN ZIP_LISTS objects sources)
        string(APPEND listing "  ${object}\n      from ${source}\n")
      endforeach()
      # Its licences have no SPDX identifiers: named, with their text.
      set_property(GLOBAL PROPERTY BOM_mingw_title "mingw-w64 runtime")
      set_property(GLOBAL PROPERTY BOM_mingw_licence "${licences}")
      set_property(GLOBAL PROPERTY BOM_mingw_text "${paragraphs}")
      string(APPEND sections "Library: mingw-w64 runtime
Version: ${upstream}, ${from}
Licence: ${licences}

The programs hold these objects of the runtime, each built from the
file of mingw-w64's source named below it (a * stands for the numbers
of an import library's stubs):

${listing}
The licences are named as Debian's copyright file of the runtime names
them. Its paragraphs that cover those files follow, and the text of
each licence that a paragraph names without it; they are the copyright
notices, conditions and disclaimers that the licences ask a
distribution in binary form to reproduce.

${notices_rule}
${paragraphs}${notices_rule}

")
    endif()
  endforeach()

  list(FILTER problems EXCLUDE REGEX "^$")
  set(NOTICES_MISSING "${problems}" PARENT_SCOPE)
  if(problems AND arg_OUTPUT)
    file(REMOVE "${arg_OUTPUT}")
  endif()
  if(problems OR NOT arg_OUTPUT)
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
    if(NOT text MATCHES "^[\t\r\n -~]*$")
      string(ASCII 239 187 191 bom)
      string(PREPEND text "${bom}")
    endif()
  endif()
  file(WRITE "${arg_OUTPUT}.new" "${text}")
  file(COPY_FILE "${arg_OUTPUT}.new" "${arg_OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${arg_OUTPUT}.new")
endfunction()

# Writes FILE, a CMake script that the bill of materials includes when a
# package is made: the facts that the notices were written from, of each
# library linked in statically, and the Debian packages of the compiler
# and linker that built the programs. Whatever cannot be found is added
# to NOTICES_MISSING, so that the package is refused.
function(bill_of_materials_facts file)
  set(problems "${NOTICES_MISSING}")
  get_property(libraries GLOBAL PROPERTY BOM_LIBRARIES)
  set(text "set(BOM_LIBRARIES [==[${libraries}]==])\n")
  foreach(library IN LISTS libraries)
    foreach(fact IN ITEMS title package architecture version source built_using expression
        licence text)
      get_property(value GLOBAL PROPERTY BOM_${library}_${fact})
      string(APPEND text "set(BOM_${library}_${fact} [==[${value}]==])\n")
    endforeach()
  endforeach()
  set(compilers "")
  set(headers "")
  if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    # A launcher such as ccache, first in PATH as the compiler's name, is
    # no compiler: the bill would name it as one.
    file(REAL_PATH "${CMAKE_CXX_COMPILER}" driver)
    get_filename_component(driver_name "${driver}" NAME)
    if(NOT driver_name MATCHES "g\\+\\+|c\\+\\+|clang")
      list(APPEND problems "the compiler ${CMAKE_CXX_COMPILER} is ${driver}, no compiler but a launcher; name the compiler itself, and the launcher as CMAKE_CXX_COMPILER_LAUNCHER")
    endif()
    set(tools "${CMAKE_CXX_COMPILER}")
    # GCC's compiler proper and its linker's driver; Clang has neither.
    set(programs ld)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      list(PREPEND programs cc1plus collect2)
    endif()
    foreach(program IN LISTS programs)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=${program}
        OUTPUT_VARIABLE tool OUTPUT_STRIP_TRAILING_WHITESPACE)
      # A name without a path is looked up as the compiler would.
      if(NOT IS_ABSOLUTE "${tool}")
        find_program(tool_${program} "${tool}")
        set(tool "${tool_${program}}")
      endif()
      if(NOT tool)
        list(APPEND problems "${CMAKE_CXX_COMPILER} names no ${program}")
        continue()
      endif()
      list(APPEND tools "${tool}")
    endforeach()
    foreach(tool IN LISTS tools)
      owner_of("${tool}")
      if(problem)
        list(APPEND problems "${problem}")
      else()
        list(APPEND compilers "${plain} ${version} ${architecture}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES compilers)
    # The packages whose headers the programs' sources include, as the
    # compiler finds them with the toolchain's flags (CMAKE_CXX_FLAGS),
    # which choose the headers' folders, asked of dpkg at once; the
    # targets' own options pick among headers of the same packages.
    set(own "")
    if(compilers)
      list(GET compilers 0 first)
      string(REGEX REPLACE "^.* " "" own "${first}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    set(included "")
    foreach(program IN ITEMS tarvel plinsk)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -M
        ${CMAKE_SOURCE_DIR}/examples/${program}.cpp
        OUTPUT_VARIABLE rule RESULT_VARIABLE failed ERROR_VARIABLE error)
      if(failed)
        list(APPEND problems "${CMAKE_CXX_COMPILER} names no headers of ${program}.cpp: ${error}")
        continue()
      endif()
      string(REGEX REPLACE "\\\\\n" " " rule "${rule}")
      # The rule writes a space within a name as "\ ".
      string(ASCII 31 space)
      string(REPLACE "\\ " "${space}" rule "${rule}")
      string(REGEX MATCHALL "/[^ \t\n]+" found "${rule}")
      foreach(header IN LISTS found)
        string(REPLACE "${space}" " " header "${header}")
        string(FIND "${header}" "${CMAKE_SOURCE_DIR}/" at)
        if(NOT at EQUAL 0)
          file(REAL_PATH "${header}" header)
          list(APPEND included "${header}")
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES included)
    set(owners "")
    if(included AND DPKG_QUERY)
      execute_process(COMMAND ${DPKG_QUERY} -S ${included} OUTPUT_VARIABLE found ERROR_QUIET)
      string(REGEX MATCHALL "[^\n]+" found "${found}")
      set(held "")
      foreach(line IN LISTS found)
        if(NOT line MATCHES "^([^:]+(:[a-z0-9]+)?(, [^:]+(:[a-z0-9]+)?)*): (/.*)$")
          continue()
        endif()
        list(APPEND held "${CMAKE_MATCH_5}")
        # Of the packages of several architectures that share a header,
        # the compiler's architecture's.
        string(REPLACE ", " ";" candidates "${CMAKE_MATCH_1}")
        list(GET candidates 0 chosen)
        foreach(candidate IN LISTS candidates)
          if(candidate MATCHES ":${own}$")
            set(chosen "${candidate}")
          endif()
        endforeach()
        list(APPEND owners "${chosen}")
      endforeach()
      foreach(header IN LISTS included)
        if(NOT header IN_LIST held)
          list(APPEND problems "no Debian package holds ${header}")
          break()
        endif()
      endforeach()
    elseif(included)
      list(APPEND problems "no dpkg-query to find the packages of the headers")
    endif()
    list(REMOVE_DUPLICATES owners)
    foreach(owner IN LISTS owners)
      execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Package} \${Version} \${Architecture}" ${owner}
        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
      list(APPEND headers "${fields}")
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(SORT headers)
  endif()
  string(APPEND text "set(BOM_COMPILERS [==[${compilers}]==])\n")
  string(APPEND text "set(BOM_HEADERS [==[${headers}]==])\n")
  file(WRITE "${file}.new" "${text}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
  set(NOTICES_MISSING "${problems}" PARENT_SCOPE)
endfunction()
