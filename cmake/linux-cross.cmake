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

# A static program needs nothing of the target's; a dynamic one finds
# its loader and libraries in the cross toolchain's tree.
find_program(QEMU NAMES ${LINUX_EMULATOR}-static ${LINUX_EMULATOR})
if(QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L /usr/${LINUX_TRIPLE})
endif()
