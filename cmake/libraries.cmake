# SPDX-License-Identifier: ISC
# The libraries passmint links, as the targets
#   passmint_sodium   libsodium: randomness and wiping memory;
#   passmint_unicode  utf8proc: UTF-8 decoding and Unicode general
#                     categories, from which passmint derives White_Space
#                     and decimal digit values;
#   passmint_x11      libxcb and libXau: the X11 clipboard, or, linked
#                     dynamically, the means to load them. Not on Windows.
#   passmint_json     jansson: the list of sites' password rules (--site),
#                     or, linked dynamically, its header and the means to
#                     load it;
#   passmint_json_linked  jansson linked in either way, for the tests.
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
# authentication (libXdmcp). Linked dynamically, it loads them itself when
# --copy needs them (clipboard/x11_library.h), and links only the loader.
pkg_check_modules(XCB REQUIRED xcb xau)
add_library(passmint_x11 INTERFACE)
target_include_directories(passmint_x11 INTERFACE ${XCB_INCLUDE_DIRS})
if(PASSMINT_STATIC_DEPS)
  find_library(PASSMINT_XCB_ARCHIVE NAMES libxcb.a REQUIRED)
  find_library(PASSMINT_XAU_ARCHIVE NAMES libXau.a REQUIRED)
  target_link_libraries(passmint_x11 INTERFACE ${PASSMINT_XCB_ARCHIVE}
    ${PASSMINT_XAU_ARCHIVE})
else()
  target_link_libraries(passmint_x11 INTERFACE ${CMAKE_DL_LIBS})
endif()

# jansson parses the list of sites' password rules, which only --site
# reads. Linked dynamically, passmint loads it then (sites/json_library.h):
# a libjansson.so.4 loaded at every start costs each run about 6 % of its
# start-up (bench/README.md).
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
add_library(passmint_json INTERFACE)
target_include_directories(passmint_json INTERFACE ${JANSSON_INCLUDE_DIRS})
if(PASSMINT_STATIC_DEPS)
  find_library(PASSMINT_JANSSON_ARCHIVE NAMES libjansson.a REQUIRED)
  target_link_libraries(passmint_json INTERFACE ${PASSMINT_JANSSON_ARCHIVE})
  add_library(passmint_json_linked ALIAS passmint_json)
else()
  target_link_libraries(passmint_json INTERFACE ${CMAKE_DL_LIBS})
  add_library(passmint_json_linked INTERFACE)
  target_link_libraries(passmint_json_linked INTERFACE PkgConfig::JANSSON)
endif()
