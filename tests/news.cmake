# Configures a copy of the source tree afresh, with its version raised
# past NEWS as the first step of a release raises it, and checks that the
# configure stops at NEWS's first line, whatever the options: NEWS is
# read on every configure, not only where a changelog is made.
#
# usage: cmake -DSOURCE=dir -DWORK=dir -DGENERATOR=name [-DPLATFORM=name]
#              -DMAKE=program -DCOMPILER=c++-compiler -DDEBIAN_LAYOUT=ON|OFF
#              -P news.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK}/tree")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${tree}")
# The tree without the builds in it.
file(GLOB entries LIST_DIRECTORIES true "${SOURCE}/*")
list(REMOVE_ITEM entries "${SOURCE}/build")
file(COPY ${entries} DESTINATION "${tree}")

file(READ "${tree}/CMakeLists.txt" lists)
string(REGEX REPLACE "(\nproject\\([^)]*VERSION )[0-9.]+" "\\199.0.0" raised "${lists}")
if(raised STREQUAL lists)
  message(FATAL_ERROR "${SOURCE}/CMakeLists.txt: no VERSION in its project() to raise")
endif()
file(WRITE "${tree}/CMakeLists.txt" "${raised}")
file(STRINGS "${tree}/NEWS" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^tarvel-plinsk ([0-9.]+) ")
  message(FATAL_ERROR "${SOURCE}/NEWS: its first line is no heading: ${newest}")
endif()
set(expected "${tree}/NEWS:1: the newest entry is ${CMAKE_MATCH_1}, not the project's version 99.0.0")

set(platform "")
if(PLATFORM)
  set(platform -A "${PLATFORM}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${tree}" -B "${tree}/build" -G "${GENERATOR}"
  ${platform} "-DCMAKE_MAKE_PROGRAM=${MAKE}" "-DCMAKE_CXX_COMPILER=${COMPILER}"
  -DBUILD_TESTING=OFF "-DDEBIAN_LAYOUT=${DEBIAN_LAYOUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
# CMake wraps an error's lines at its own width.
string(REGEX REPLACE "[ \n]+" " " said "${error}")
string(FIND "${said}" "${expected}" at)
if(status EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "The configure with the version raised past NEWS "
    "exited ${status}; expected the error \"${expected}\", got:\n${output}${error}")
endif()
