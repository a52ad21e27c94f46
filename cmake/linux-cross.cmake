# Cross-builds for Linux with Debian's cross toolchain of the triple
# LINUX_TRIPLE, as aarch64-linux-gnu, and runs what it built under the
# emulator LINUX_EMULATOR, as qemu-aarch64, when that is there. The
# preset of each leg gives both.
foreach(variable IN ITEMS LINUX_TRIPLE LINUX_EMULATOR)
  if(NOT ${variable})
    message(FATAL_ERROR "The Linux cross toolchain needs ${variable}, as the presets give it")
  endif()
endforeach()
# CMake reads this file again for each check it compiles, in a project
# of its own that gets only these of the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LINUX_TRIPLE LINUX_EMULATOR)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${LINUX_TRIPLE}")

set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The C library and GCC's runtime library come from the packages that
# the machine table names. One of Debian's own architecture (NAME:ARCH,
# installed beside the native one) is linked in place of the cross
# toolchain's copy, which Debian does not rebuild for each security
# update: its directory first, for the start files (-B) and for the
# archives (-L).
include(${CMAKE_CURRENT_LIST_DIR}/machine.cmake)
machine_facts(${LINUX_TRIPLE} cross)
set(flags "")
set(libc_dirs "")
set(LIBC_archive libc.a)
set(LIBGCC_archive libgcc.a)
foreach(library IN ITEMS LIBC LIBGCC)
  set(package ${cross_${library}})
  set(file ${${library}_archive})
  if(NOT package MATCHES ":")
    continue()
  endif()
  execute_process(COMMAND dpkg-query -L ${package} OUTPUT_VARIABLE files
    RESULT_VARIABLE failed ERROR_QUIET)
  string(REGEX MATCH "(^|\n)(/[^\n]*)/${file}\n" found "${files}")
  if(failed)
    message(FATAL_ERROR "cmake/machines.txt links ${LINUX_TRIPLE}'s ${file} from ${package}, "
      "which is not installed: HACKING.md's install line of the leg installs it")
  endif()
  if(NOT found)
    message(FATAL_ERROR "cmake/machines.txt links ${LINUX_TRIPLE}'s ${file} from ${package}, "
      "which holds no ${file}")
  endif()
  list(APPEND flags -B${CMAKE_MATCH_2}/ -L${CMAKE_MATCH_2})
  if(library STREQUAL "LIBC")
    # Its headers: those of its architecture and those of every one.
    foreach(header IN ITEMS gnu/stubs.h features.h)
      string(REGEX MATCH "(^|\n)(/[^\n]*)/${header}\n" found "${files}")
      if(NOT found)
        message(FATAL_ERROR "${package} holds no ${header}")
      endif()
      list(APPEND libc_dirs ${CMAKE_MATCH_2})
    endforeach()
  endif()
endforeach()
# The C library's headers go where the cross toolchain's are in the
# compiler's own search order, after the C++ headers, which find them
# by #include_next: each directory before the cross one is given
# again, and the cross one, given no more, comes last.
if(libc_dirs)
  # Its list's headings are the C locale's.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_CXX_COMPILER} ${flags} -xc++ -E -v -
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE said COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" said "${said}")
  string(REGEX REPLACE "\n *" ";" searched "${CMAKE_MATCH_1}")
  foreach(directory IN LISTS searched)
    string(STRIP "${directory}" directory)
    file(REAL_PATH "${directory}" real)
    if(real STREQUAL "/usr/${LINUX_TRIPLE}/include")
      break()
    endif()
    list(APPEND flags -isystem ${real})
  endforeach()
  foreach(directory IN LISTS libc_dirs)
    list(APPEND flags -isystem ${directory})
  endforeach()
endif()
list(JOIN flags " " flags)
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")

# A static program needs nothing of the target's; a dynamic one finds
# its loader and libraries where its C library's package puts them: a
# package of Debian's architecture in the root's multiarch folders.
set(root /usr/${LINUX_TRIPLE})
if(libc_dirs)
  set(root /)
endif()
find_program(QEMU NAMES ${LINUX_EMULATOR}-static ${LINUX_EMULATOR})
if(QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L ${root})
endif()
