# SPDX-License-Identifier: ISC
# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and runs what it
# builds (tests, test discovery) under Wine: the toolchain of preset
# windows (CMakePresets.json), which tools/build-windows runs.
# cmake/windows-libraries.cmake compiles the libraries.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix flavour of Debian's cross compiler: the win32 one has no
# std::thread, std::mutex or std::condition_variable.
set(PASSMINT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PASSMINT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PASSMINT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PASSMINT_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from mingw-w64's own tree and
# from what this build compiles, never from the build machine's /usr;
# programs (the build tools) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PASSMINT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config likewise: left to itself it would hand out the build
# machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PASSMINT_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# One self-contained .exe: the C++ runtime, libgcc and winpthreads linked
# in, so it imports nothing but Windows' own DLLs. It takes -static: with
# only -static-libgcc -static-libstdc++ the program still imports
# libwinpthread-1.dll, and mingw-w64's GCC ignores -static-pie.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the built programs for ctest and test discovery, through
# tools/wine (which holds Wine's settings), in a prefix of this build's.
set(PASSMINT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH
  "Wine prefix the built programs run in")
get_filename_component(passmint_wine "${CMAKE_CURRENT_LIST_DIR}/../tools/wine" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${PASSMINT_WINE_PREFIX}" ${passmint_wine})
