# Makes a Debian changelog from a NEWS file with the project's own code
# and checks it: either that it holds exactly the bytes of CHANGELOG and
# that dpkg-parsechangelog reads from it each version with its own date,
# as PARSED lists them, or that the NEWS is refused with the error ERROR,
# which names its line.
#
# usage: cmake -DSCRIPT=changelog.cmake -DNEWS=file -DVERSION=version -DWORK=dir
#              (-DCHANGELOG=file -DPARSE=dpkg-parsechangelog -DPARSED=file | -DERROR=text)
#              -P changelog.cmake
cmake_minimum_required(VERSION 3.25)
# Tools' output is read in the C locale, whatever the caller's.
set(ENV{LC_ALL} C)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(changelog "${WORK}/changelog")
execute_process(COMMAND "${CMAKE_COMMAND}" -DNEWS=${NEWS} -DNAME=tarvel-plinsk
  -DVERSION=${VERSION} "-DMAINTAINER=Maintainers <maintainers@tarvel-plinsk.invalid>"
  -DOUTPUT=${changelog} -P "${SCRIPT}"
  RESULT_VARIABLE status ERROR_VARIABLE error)

if(DEFINED ERROR)
  # CMake wraps an error's lines at its own width.
  string(REGEX REPLACE "[ \n]+" " " said "${error}")
  get_filename_component(name "${NEWS}" NAME)
  if(status EQUAL 0 OR EXISTS "${changelog}")
    message(FATAL_ERROR "${name}: a changelog was made, expected the error \"${ERROR}\"")
  endif()
  string(FIND "${said}" "/${name}:${ERROR}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: expected the error \"${name}:${ERROR}\", got:\n${error}")
  endif()
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "no changelog was made:\n${error}")
endif()
# Read as bytes, so that no line end or character is lost on either side.
file(READ "${changelog}" made HEX)
file(READ "${CHANGELOG}" expected HEX)
if(NOT made STREQUAL expected)
  file(READ "${changelog}" made)
  file(READ "${CHANGELOG}" expected)
  message(FATAL_ERROR "the changelog is\n${made}\nexpected\n${expected}")
endif()
execute_process(COMMAND "${PARSE}" -l "${changelog}" --format rfc822 --all
  OUTPUT_VARIABLE parsed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(^|\n)(Version|Date): [^\n]*" fields "${parsed}")
string(REPLACE "\n" "" fields "${fields}")
list(JOIN fields "\n" fields)
file(READ "${PARSED}" expected)
if(NOT "${fields}\n" STREQUAL expected)
  message(FATAL_ERROR "dpkg-parsechangelog reads\n${fields}\nexpected\n${expected}"
    "from\n${parsed}")
endif()
