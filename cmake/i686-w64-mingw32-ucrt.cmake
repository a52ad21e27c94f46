# The same cross build as i686-w64-mingw32.cmake, linked against the
# Universal CRT, as Visual Studio builds are, instead of msvcrt.dll.
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
set(WINDOWS_CRT ucrt)

# GCC 12 has no switch for it: its own specs with the runtime library
# swapped make one, and _UCRT makes the headers match the library.
# CMake reads this file again for each check it compiles, so the flags
# are set, never appended to; the path is quoted, since the build
# directory's may hold spaces.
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
