# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NORVEL_MINGW_PREFIX i686-w64-mingw32)

# Debian ships a win32- and a posix-threads flavour; either builds us.
find_program(CMAKE_CXX_COMPILER NAMES ${NORVEL_MINGW_PREFIX}-g++-posix ${NORVEL_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${NORVEL_MINGW_PREFIX}-gcc-posix ${NORVEL_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${NORVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NORVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of this build run under Wine on the build machine: CTest starts
# each test executable through this wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
