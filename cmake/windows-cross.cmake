# Cross-builds for the 32-bit Windows console with mingw-w64, against
# the C runtime WINDOWS_CRT that the preset gives: msvcrt, msvcrt.dll,
# or ucrt, the Universal CRT, as Visual Studio builds are; and runs what
# it built under wine when wine is there.
if(NOT WINDOWS_CRT MATCHES "^(msvcrt|ucrt)$")
  message(FATAL_ERROR "The Windows cross toolchain needs WINDOWS_CRT, msvcrt or ucrt, "
    "as the presets give it, not \"${WINDOWS_CRT}\"")
endif()
# CMake reads this file again for each check it compiles, in a project
# of its own that gets only this of the cache; so the flags below are
# set, never appended to.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_CRT)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(WINDOWS_CRT STREQUAL "ucrt")
  # GCC 12 has no switch for it: its own specs with the runtime library
  # swapped make one, and _UCRT makes the headers match the library.
  # The path is quoted, since the build directory's may hold spaces.
  set(ucrt_specs ${CMAKE_BINARY_DIR}/ucrt.specs)
  if(NOT EXISTS ${ucrt_specs})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs
      OUTPUT_VARIABLE specs COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "-lmsvcrt" "-lucrt" specs "${specs}")
    file(WRITE ${ucrt_specs} "${specs}")
  endif()
  set(CMAKE_C_FLAGS_INIT "-D_UCRT")
  set(CMAKE_CXX_FLAGS_INIT "-D_UCRT")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "\"-specs=${ucrt_specs}\"")
endif()

find_program(WINE wine)
if(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
endif()
