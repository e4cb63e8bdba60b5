# Cross-builds 64-bit Windows executables with Debian's mingw-w64 in its posix thread flavour
# (std::thread and std::mutex come from winpthreads), linked statically so that each .exe runs
# without the compiler's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EPROM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EPROM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EPROM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${EPROM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${EPROM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine; wine64 is not on Debian's PATH.
find_program(EPROM_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(EPROM_WINE64 NAMES wine64)
if(EPROM_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${EPROM_WINE64})
endif()
