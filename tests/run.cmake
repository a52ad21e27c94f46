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
    WORKING_DIRECTORY [==[${WORK}]==]
    INPUT_FILE [==[${WORK}/empty]==]
    OUTPUT_FILE [==[${WORK}/output]==]
    ERROR_FILE [==[${WORK}/error]==]
    RESULT_VARIABLE status
    TIMEOUT 20)")

set(failed FALSE)
if(NOT status STREQUAL STATUS)
  message("exit status ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()

# Shows both sides as hexadecimal bytes when they differ.
function(compare what expected actual)
  file(READ "${actual}" actual HEX)
  if(NOT expected STREQUAL actual)
    message("${what} differs\n  expected: ${expected}\n       got: ${actual}")
    set(failed TRUE PARENT_SCOPE)
  endif()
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
