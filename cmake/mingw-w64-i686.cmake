# The 32-bit Windows build with Debian's MinGW-w64 cross compiler, posix
# threads variant (std::thread and std::mutex need it; the win32 variant that
# update-alternatives picks by default has neither). Tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZEMMORLAX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMMORLAX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMMORLAX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMMORLAX_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the target's tree only; programs
# (Python for the generator) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEMMORLAX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ZEMMORLAX_WINE wine)
if(ZEMMORLAX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEMMORLAX_WINE})
endif()
