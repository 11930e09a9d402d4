# SPDX-License-Identifier: ISC
# Hardening for everything compiled in this tree (the program, its tests,
# and the libraries the Windows build compiles itself): a stack protector,
# fortified C library calls, and the linker's protections. Debian's GCC
# adds none of the compiler's by default; only dpkg-buildflags does, for
# the Debian package, whose flags arrive in CMAKE_<LANG>_FLAGS and are not
# given twice here.
#
# Sets, for the code built outside CMake (libsodium for Windows):
#   PASSMINT_HARDENING_C_FLAGS  the compiler flags below, as a list
# and, for the tests (label hardening):
#   PASSMINT_HARDENED           whether this build promises all of it

include(CheckCSourceCompiles)

set(PASSMINT_HARDENING_C_FLAGS)
set(passmint_given_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")

# mingw-w64's GCC takes the guard and the failure handler from libssp,
# which -fstack-protector-strong on the link line brings in; the link is
# -static, so the program imports no libssp DLL.
if(NOT passmint_given_flags MATCHES "-fstack-protector")
  list(APPEND PASSMINT_HARDENING_C_FLAGS -fstack-protector-strong)
endif()

# _FORTIFY_SOURCE works on the optimiser's knowledge of object sizes: at
# -O0 it does nothing and glibc warns, which -Werror turns into an error.
# Level 3 (GCC 12 with glibc 2.34 and later) also checks sizes known only
# at run time; mingw-w64 stops at 2. The sanitizers check every access
# themselves, and AddressSanitizer does not intercept glibc's __*_chk
# functions, so fortified calls would hide accesses from it.
set(passmint_fortify_level)
if(passmint_given_flags MATCHES "-D_FORTIFY_SOURCE")
  set(passmint_fortified TRUE)
elseif(PASSMINT_SANITIZE OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(passmint_fortified FALSE)
else()
  foreach(level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
    set(CMAKE_REQUIRED_QUIET ON)
    check_c_source_compiles("
#include <string.h>
#if defined __USE_FORTIFY_LEVEL
#define LEVEL __USE_FORTIFY_LEVEL
#elif defined __MINGW_FORTIFY_LEVEL
#define LEVEL __MINGW_FORTIFY_LEVEL
#else
#define LEVEL 0
#endif
#if LEVEL != ${level}
#error not this level
#endif
int main(void) { return 0; }
" PASSMINT_FORTIFY_SOURCE_${level})
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    if(PASSMINT_FORTIFY_SOURCE_${level})
      set(passmint_fortify_level ${level})
      break()
    endif()
  endforeach()
  if(passmint_fortify_level)
    # Undefined first: some compilers (Ubuntu's GCC) define it themselves.
    list(APPEND PASSMINT_HARDENING_C_FLAGS
      -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${passmint_fortify_level})
    set(passmint_fortified TRUE)
  else()
    message(STATUS "The C library has no fortified calls: built without _FORTIFY_SOURCE")
    set(passmint_fortified FALSE)
  endif()
endif()

add_compile_options(${PASSMINT_HARDENING_C_FLAGS})

if(MINGW)
  # libssp for the stack protector and the fortified calls; ASLR with
  # 64-bit entropy and DEP, which the linker sets by default today but
  # which this program promises whatever the default becomes.
  add_link_options(-fstack-protector-strong
    LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
elseif(NOT WIN32)
  # Full RELRO: the relocated data, the GOT included, is made read-only
  # once the start-up has bound every symbol. Position independence is
  # Debian's compilers' default, and the static build asks for -static-pie.
  add_link_options(LINKER:-z,relro,-z,now)
endif()

if(NOT PASSMINT_SANITIZE AND passmint_fortified)
  set(PASSMINT_HARDENED TRUE)
else()
  set(PASSMINT_HARDENED FALSE)
endif()
if(PASSMINT_HARDENING_C_FLAGS)
  message(STATUS "Hardening: ${PASSMINT_HARDENING_C_FLAGS}")
else()
  message(STATUS "Hardening: as CMAKE_C_FLAGS and CMAKE_CXX_FLAGS give it")
endif()
