# Cross-building the Windows program (64-bit) on Linux with mingw-w64's
# POSIX-threads compilers; ctest runs the resulting .exe files under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HW_MINGW}-windres)

# Headers and libraries come from the mingw-w64 tree (and the dependencies
# built into the build folder), never from the Linux system; programs run
# at build time are the Linux ones.
set(CMAKE_FIND_ROOT_PATH /usr/${HW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
