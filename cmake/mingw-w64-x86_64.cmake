# SPDX-License-Identifier: ISC
# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and runs what it
# builds (tests, test discovery) under Wine:
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# tools/build-windows builds the libraries into build/windows/deps first;
# PASSMINT_WINDOWS_DEPS (cache variable or environment) names another prefix.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix flavour of Debian's cross compiler: the win32 one has no
# std::thread, std::mutex or std::condition_variable.
set(PASSMINT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PASSMINT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PASSMINT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PASSMINT_MINGW_TRIPLET}-windres)

# Sets the cache path NAME from -DNAME, else from the environment variable
# ENV_NAME, else to build/windows/DEFAULT in this source tree.
function(passmint_path_setting name env_name default doc)
  if(NOT ${name})
    if(DEFINED ENV{${env_name}})
      set(${name} "$ENV{${env_name}}")
    else()
      get_filename_component(${name}
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../build/windows/${default}" ABSOLUTE)
    endif()
  endif()
  set(${name} "${${name}}" CACHE PATH "${doc}")
endfunction()

# The prefix holding the cross-built libsodium, utf8proc and GoogleTest.
# try_compile projects read this file again in a scratch build tree, so the
# value is passed on to them explicitly.
passmint_path_setting(PASSMINT_WINDOWS_DEPS PASSMINT_WINDOWS_DEPS deps
  "Prefix of the libraries cross-built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PASSMINT_WINDOWS_DEPS)

# Headers, libraries and CMake packages come from that prefix and from
# mingw-w64's own tree, never from the build machine's /usr; programs (the
# build tools) come from the build machine.
set(CMAKE_FIND_ROOT_PATH "${PASSMINT_WINDOWS_DEPS}" /usr/${PASSMINT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config likewise: only the prefix's .pc files, whose paths are already
# absolute. Without this it would hand out the build machine's libsodium.
set(ENV{PKG_CONFIG_LIBDIR} "${PASSMINT_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The libraries' headers are system headers here, as /usr/include's are in
# a native build: warnings and -Werror are for the project's own code. (GCC
# drops a -I naming a directory that -isystem names too.)
set(CMAKE_C_FLAGS_INIT "-isystem ${PASSMINT_WINDOWS_DEPS}/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${PASSMINT_WINDOWS_DEPS}/include")

# One self-contained .exe: the C++ runtime, libgcc and winpthreads linked
# in, so it imports nothing but Windows' own DLLs. It takes -static: with
# only -static-libgcc -static-libstdc++ the program still imports
# libwinpthread-1.dll, and mingw-w64's GCC ignores -static-pie.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the built programs for ctest and test discovery, through
# tools/wine (which holds Wine's settings), in a prefix made by it.
passmint_path_setting(PASSMINT_WINE_PREFIX WINEPREFIX wine-prefix
  "Wine prefix the built programs run in")
get_filename_component(passmint_wine "${CMAKE_CURRENT_LIST_DIR}/../tools/wine" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${PASSMINT_WINE_PREFIX}" ${passmint_wine})
