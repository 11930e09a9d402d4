# SPDX-License-Identifier: ISC
# The libraries passmint links, as the targets
#   passmint_sodium   libsodium: randomness and wiping memory;
#   passmint_unicode  utf8proc: UTF-8 decoding and Unicode general
#                     categories, from which passmint derives White_Space
#                     and decimal digit values;
#   passmint_x11      libxcb and libXau: the X11 clipboard. Not on Windows.
# Debian's, static or shared (PASSMINT_STATIC_DEPS); the Windows build
# compiles its own (cmake/windows-libraries.cmake).

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-libraries.cmake)
  return()
endif()

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
add_library(passmint_sodium INTERFACE)
if(PASSMINT_STATIC_DEPS)
  find_library(PASSMINT_SODIUM_ARCHIVE NAMES libsodium.a REQUIRED)
  target_include_directories(passmint_sodium INTERFACE ${SODIUM_INCLUDE_DIRS})
  target_link_libraries(passmint_sodium INTERFACE ${PASSMINT_SODIUM_ARCHIVE})
else()
  target_link_libraries(passmint_sodium INTERFACE PkgConfig::SODIUM)
endif()

find_path(PASSMINT_UTF8PROC_INCLUDE_DIR NAMES utf8proc.h REQUIRED)
if(PASSMINT_STATIC_DEPS)
  find_library(PASSMINT_UTF8PROC_ARCHIVE NAMES libutf8proc.a REQUIRED)
  set(passmint_utf8proc_library ${PASSMINT_UTF8PROC_ARCHIVE})
else()
  find_library(PASSMINT_UTF8PROC_SHARED NAMES utf8proc REQUIRED)
  set(passmint_utf8proc_library ${PASSMINT_UTF8PROC_SHARED})
endif()
add_library(passmint_unicode INTERFACE)
target_include_directories(passmint_unicode INTERFACE ${PASSMINT_UTF8PROC_INCLUDE_DIR})
target_link_libraries(passmint_unicode INTERFACE ${passmint_utf8proc_library})

# passmint connects to the X server itself and hands libxcb the socket and
# the cookie it found with libXau; so, linked statically, it takes none of
# libxcb's own connecting (the C library's resolver) nor its XDM
# authentication (libXdmcp).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xau)
add_library(passmint_x11 INTERFACE)
if(PASSMINT_STATIC_DEPS)
  find_library(PASSMINT_XCB_ARCHIVE NAMES libxcb.a REQUIRED)
  find_library(PASSMINT_XAU_ARCHIVE NAMES libXau.a REQUIRED)
  target_include_directories(passmint_x11 INTERFACE ${XCB_INCLUDE_DIRS})
  target_link_libraries(passmint_x11 INTERFACE ${PASSMINT_XCB_ARCHIVE}
    ${PASSMINT_XAU_ARCHIVE})
else()
  target_link_libraries(passmint_x11 INTERFACE PkgConfig::XCB)
endif()
