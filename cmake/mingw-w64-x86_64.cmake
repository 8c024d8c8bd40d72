# Cross-building the Qt-free layers for 64-bit Windows with Debian's MinGW-w64 (the
# POSIX-threads variant, for std::thread and std::mutex). Configure with
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/build-windows does exactly that.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELT_MINGW_TRIPLET}-windres)

# Headers and libraries of the target come from the MinGW tree only; programs that
# run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${VELT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes, winpthreads and the libraries (zlib, libgcrypt) linked in
# statically: the programs need no DLL besides Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# ctest runs the Windows programs under Wine. Debian's wine64 package has no wine64
# on the PATH; this is its loader. The project wraps it (cmake/Wine.cmake) so that
# each build folder has a Wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
