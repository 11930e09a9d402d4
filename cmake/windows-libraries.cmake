# SPDX-License-Identifier: ISC
# The libraries of the Windows build, compiled by the cross compiler with
# this build's hardening and path flags from Debian's source packages of
# the versions that the Linux build links (those of the installed
# libsodium-dev, libutf8proc-dev and libjansson-dev), so that both builds run the same
# library code. Each is built once per version, in a folder named after
# it; tools/debian-source fetches the sources into build/windows/apt.
#
#   libsodium  its own configure and make (ExternalProject): static, no
#              pthreads (Windows builds lock with a CRITICAL_SECTION);
#              the steps' logs are in libsodium-<version>/src/libsodium-stamp
#   utf8proc   upstream's CMake build, part of this one (add_subdirectory):
#              the one file utf8proc.c, static. (Debian's build uses the
#              Makefile, which is for Linux and macOS and leaves Windows to
#              CMake; both compile the same code.)
#   jansson    its own configure and make (ExternalProject), as Debian
#              builds it: static; logs in jansson-<version>/src/jansson-stamp
#
# Defines passmint_sodium, passmint_unicode and passmint_json (and
# passmint_json_linked, the same), as cmake/libraries.cmake does on Linux.
# Only static libraries are built: PASSMINT_STATIC_DEPS.

include(ExternalProject)

set(passmint_debian_source ${PROJECT_SOURCE_DIR}/tools/debian-source)
set(passmint_apt_dir ${CMAKE_BINARY_DIR}/apt)

# The Debian source version of the package that the installed binary
# package ${package} was built from.
function(passmint_debian_source_version package variable)
  execute_process(COMMAND dpkg-query -W -f=\${source:Version} ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR version STREQUAL "")
    message(FATAL_ERROR "${package} is not installed: the Windows build "
      "compiles the version of its library that it holds (tools/build-windows "
      "installs it)")
  endif()
  set(${variable} ${version} PARENT_SCOPE)
endfunction()

cmake_host_system_information(RESULT passmint_jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
  OUTPUT_VARIABLE passmint_host OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(JOIN " " passmint_library_flags
  ${PASSMINT_HARDENING_C_FLAGS} ${PASSMINT_REPRODUCIBLE_C_FLAGS})

# Builds the static library ${archive} of the source package ${package},
# of the version that the installed ${dev_package} was built from, as the
# ExternalProject ${name}, with configure's arguments ARGN besides those
# every library takes; defines the imported target passmint_${name}_archive.
# Debian's builds make the configure script anew (dh_autoreconf), and so
# does this one. configure adds no -fstack-protector and no PIE for mingw;
# the stack protector comes with the hardening flags.
function(passmint_configured_library name package dev_package archive)
  passmint_debian_source_version(${dev_package} version)
  ExternalProject_Add(${name}
    PREFIX ${CMAKE_BINARY_DIR}/${name}-${version}
    DOWNLOAD_COMMAND ${passmint_debian_source}
      ${passmint_apt_dir} ${package} ${version} <SOURCE_DIR>
    PATCH_COMMAND autoreconf -fi <SOURCE_DIR>
    CONFIGURE_COMMAND <SOURCE_DIR>/configure --host=${passmint_host}
      --prefix=<INSTALL_DIR> --disable-shared --enable-static
      --disable-dependency-tracking ${ARGN}
      CC=${CMAKE_C_COMPILER} "CFLAGS=-O2 ${passmint_library_flags}"
    # The configure step runs again when its command, flags included,
    # changes; make tracks no flags and would keep the old objects.
    BUILD_COMMAND make clean
    COMMAND make -j ${passmint_jobs}
    INSTALL_COMMAND make install
    BUILD_BYPRODUCTS <INSTALL_DIR>/lib/${archive}
    LOG_DOWNLOAD ON LOG_PATCH ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON)
  ExternalProject_Get_Property(${name} INSTALL_DIR)
  # An imported target's include folder must exist when it is defined.
  file(MAKE_DIRECTORY ${INSTALL_DIR}/include)
  add_library(passmint_${name}_archive STATIC IMPORTED)
  set_target_properties(passmint_${name}_archive PROPERTIES
    IMPORTED_LOCATION ${INSTALL_DIR}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${INSTALL_DIR}/include)
  add_dependencies(passmint_${name}_archive ${name})
endfunction()

passmint_configured_library(libsodium libsodium libsodium-dev libsodium.a
  --without-pthreads)
add_library(passmint_sodium INTERFACE)
target_link_libraries(passmint_sodium INTERFACE passmint_libsodium_archive)

# utf8proc's sources are needed to configure this build, so they are
# fetched now rather than by a build step.
passmint_debian_source_version(libutf8proc-dev passmint_utf8proc_version)
set(passmint_utf8proc_dir ${CMAKE_BINARY_DIR}/utf8proc-${passmint_utf8proc_version})
if(NOT EXISTS ${passmint_utf8proc_dir}/src/utf8proc.c)
  message(STATUS "Fetching Debian's utf8proc ${passmint_utf8proc_version}")
  execute_process(
    COMMAND ${passmint_debian_source} ${passmint_apt_dir}
      utf8proc ${passmint_utf8proc_version} ${passmint_utf8proc_dir}/src
    COMMAND_ERROR_IS_FATAL ANY)
endif()
block()
  # Not installed with passmint (into the ZIP); its headers are system
  # headers to passmint, whose warnings are for its own code.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(UTF8PROC_INSTALL OFF)
  add_subdirectory(${passmint_utf8proc_dir}/src ${passmint_utf8proc_dir}/build
    EXCLUDE_FROM_ALL SYSTEM)
endblock()
# utf8proc's target says that it is static (UTF8PROC_STATIC); without it,
# utf8proc.h declares the functions as imported from a DLL.
add_library(passmint_unicode INTERFACE)
target_link_libraries(passmint_unicode INTERFACE utf8proc)

# jansson, the list of sites' password rules (--site). Its hash tables are
# seeded by passmint (sites/site_list.cpp), so its own seeding from
# CryptGenRandom goes unused; its test programs are built only by `make
# check`. configure looks for a C++ compiler too, and uses none.
passmint_configured_library(jansson jansson libjansson-dev libjansson.a
  CXX=${CMAKE_CXX_COMPILER})
add_library(passmint_json INTERFACE)
target_link_libraries(passmint_json INTERFACE passmint_jansson_archive)
add_library(passmint_json_linked ALIAS passmint_json)
