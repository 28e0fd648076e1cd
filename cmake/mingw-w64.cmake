# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers. The posix thread model
# is the one whose C++ library has std::thread and std::mutex; its winpthread is linked
# statically with the rest, so the executable needs nothing that Windows does not have.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_MINGW_TRIPLE}-windres)

# Libraries and headers come from MinGW's own tree and from the dependencies built for it
# (VT_WINDOWS_DEPS, SDL2); programs such as pkg-config and the tone generator are the build
# machine's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VT_MINGW_TRIPLE} ${VT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
