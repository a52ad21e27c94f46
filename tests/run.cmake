# Runs one program the way a test case says and compares its standard
# output, standard error and exit status with what is expected, byte for
# byte. It needs nothing but CMake, so it runs wherever CMake does.
#
# usage: cmake -DPROGRAM=file -DWORK=dir [-D...] -P run.cmake [-- argument...]
#   PROGRAM   the executable under test
#   EMULATOR  the command that runs it, if any (wine, qemu)
#   WRAPPER   a command put before all that, such as the POSIX helper
#   WORK      scratch directory of this case, emptied first
#   OUTPUT    file that standard output must equal (none: must be empty)
#   STATUS    exit status (default 0)
#   ERROR     the line standard error must hold (none: must be empty)
#   EOL       lf or crlf: how that line ends (default lf)
#   ENV       empty (no environment at all) or NAME=VALUE
#   SHORT     a program to copy into a folder of a short path of its own,
#             where the case then runs, and to run as that copy if it is
#             PROGRAM: Windows starts no program, and runs none in a
#             folder, whose path is longer than 259 characters
# Every word after -- is passed to the program as it is, empty ones too.
cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS PROGRAM WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run.cmake: ${required} is not set")
  endif()
endforeach()
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(TOUCH "${WORK}/empty")
set(directory "${WORK}")
if(DEFINED SHORT)
  string(RANDOM LENGTH 12 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 id)
  # Named by the checkout, as the release's scratch folder is, so that a
  # run can tell its own folders from those of a run of another.
  file(REAL_PATH "${CMAKE_CURRENT_LIST_DIR}/.." top)
  string(SHA256 checkout "${top}\n")
  string(SUBSTRING "${checkout}" 0 12 checkout)
  set(directory "/tmp/tarvel-plinsk.${checkout}.${id}")
  file(MAKE_DIRECTORY "${directory}")
  get_filename_component(name "${SHORT}" NAME)
  file(COPY_FILE "${SHORT}" "${directory}/${name}")
  if(PROGRAM STREQUAL SHORT)
    set(PROGRAM "${directory}/${name}")
  endif()
endif()

# Bracket-quote every word, so that none is split or lost on the way.
set(command "")
foreach(word IN LISTS WRAPPER EMULATOR PROGRAM)
  string(APPEND command " [==[${word}]==]")
endforeach()
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_separator)
    string(APPEND command " [==[${CMAKE_ARGV${i}}]==]")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()

if(ENV STREQUAL "empty")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E environment
    OUTPUT_VARIABLE environment)
  string(REGEX MATCHALL "(^|\n)[^=\n]+=" names "${environment}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^\n?(.*)=$" "\\1" name "${name}")
    unset(ENV{${name}})
  endforeach()
elseif(ENV MATCHES "^([^=]+)=(.*)$")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endif()

cmake_language(EVAL CODE "
  execute_process(COMMAND ${command}
    WORKING_DIRECTORY [==[${directory}]==]
    INPUT_FILE [==[${WORK}/empty]==]
    OUTPUT_FILE [==[${WORK}/output]==]
    ERROR_FILE [==[${WORK}/error]==]
    RESULT_VARIABLE status
    TIMEOUT 20)")
if(DEFINED SHORT)
  file(REMOVE_RECURSE "${directory}")
endif()

set(failed FALSE)
if(NOT status STREQUAL STATUS)
  message("exit status ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()

# The bytes of HEX as text, quoted, with line ends, control bytes and
# all that is no ASCII escaped.
function(escape result hex)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(text "")
  foreach(byte IN LISTS bytes)
    math(EXPR code "0x${byte}")
    if(byte STREQUAL "0a")
      string(APPEND text "\\n")
    elseif(byte STREQUAL "0d")
      string(APPEND text "\\r")
    elseif(byte STREQUAL "09")
      string(APPEND text "\\t")
    elseif(byte MATCHES "^(22|5c)$")
      string(ASCII ${code} char)
      string(APPEND text "\\${char}")
    elseif(code GREATER_EQUAL 32 AND code LESS 127)
      string(ASCII ${code} char)
      string(APPEND text "${char}")
    else()
      string(APPEND text "\\x${byte}")
    endif()
  endforeach()
  set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The line of HEX that starts at byte START, with its line end, as text.
function(line result hex start)
  math(EXPR from "${start} * 2")
  string(SUBSTRING "${hex}" ${from} 400 rest)
  string(REGEX MATCHALL ".." bytes "${rest}")
  set(piece "")
  foreach(byte IN LISTS bytes)
    string(APPEND piece "${byte}")
    if(byte STREQUAL "0a")
      break()
    endif()
  endforeach()
  escape(text "${piece}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Says where the bytes first differ, by offset, line and column, and
# shows that line of each side.
function(compare what expected actual)
  file(READ "${actual}" actual HEX)
  if(expected STREQUAL actual)
    return()
  endif()
  string(LENGTH "${expected}" expected_length)
  string(LENGTH "${actual}" actual_length)
  # The longest common prefix, in bytes, found by halving.
  set(low 0)
  set(high ${expected_length})
  if(actual_length LESS high)
    set(high ${actual_length})
  endif()
  math(EXPR high "${high} / 2")
  while(low LESS high)
    math(EXPR middle "(${low} + ${high} + 1) / 2")
    math(EXPR digits "${middle} * 2")
    string(SUBSTRING "${expected}" 0 ${digits} a)
    string(SUBSTRING "${actual}" 0 ${digits} b)
    if(a STREQUAL b)
      set(low ${middle})
    else()
      math(EXPR high "${middle} - 1")
    endif()
  endwhile()
  math(EXPR digits "${low} * 2")
  string(SUBSTRING "${expected}" 0 ${digits} same)
  string(REGEX MATCHALL ".." bytes "${same}")
  list(FILTER bytes INCLUDE REGEX "^0a$")
  list(LENGTH bytes ends)
  # The line starts after the last line feed of the common part.
  string(REGEX MATCH "^((..)*0a)" before "${same}")
  string(LENGTH "${before}" start)
  math(EXPR start "${start} / 2")
  math(EXPR line "${ends} + 1")
  math(EXPR column "${low} - ${start} + 1")
  math(EXPR expected_size "${expected_length} / 2")
  math(EXPR actual_size "${actual_length} / 2")
  line(want "${expected}" ${start})
  line(got "${actual}" ${start})
  message("${what} differs at byte ${low}, line ${line}, column ${column}"
    " (${expected_size} bytes expected, ${actual_size} written):\n"
    "  expected: ${want}\n"
    "       got: ${got}")
  set(failed TRUE PARENT_SCOPE)
endfunction()

set(expected "")
if(DEFINED OUTPUT)
  file(READ "${OUTPUT}" expected HEX)
endif()
compare("standard output" "${expected}" "${WORK}/output")

set(expected "")
if(DEFINED ERROR)
  if(EOL STREQUAL "crlf")
    string(APPEND ERROR "\r\n")
  else()
    string(APPEND ERROR "\n")
  endif()
  string(HEX "${ERROR}" expected)
endif()
compare("standard error" "${expected}" "${WORK}/error")

if(failed)
  message(FATAL_ERROR "${PROGRAM}: the case failed")
endif()
