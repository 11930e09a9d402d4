# SPDX-License-Identifier: ISC
# The libraries of the Windows build, compiled by the cross compiler with
# this build's hardening and path flags from Debian's source packages of
# the versions that the Linux build links (those of the installed
# libsodium-dev and libutf8proc-dev), so that both builds run the same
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
#
# Defines passmint_sodium and passmint_unicode, as cmake/libraries.cmake
# does on Linux. Only static libraries are built: PASSMINT_STATIC_DEPS.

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
string(JOIN " " passmint_libsodium_flags
  ${PASSMINT_HARDENING_C_FLAGS} ${PASSMINT_REPRODUCIBLE_C_FLAGS})

passmint_debian_source_version(libsodium-dev passmint_libsodium_version)
# Debian's build makes the configure script anew (dh_autoreconf), and so
# does this one. configure adds no -fstack-protector and no PIE for mingw;
# the stack protector comes with the hardening flags.
ExternalProject_Add(libsodium
  PREFIX ${CMAKE_BINARY_DIR}/libsodium-${passmint_libsodium_version}
  DOWNLOAD_COMMAND ${passmint_debian_source}
    ${passmint_apt_dir} libsodium ${passmint_libsodium_version} <SOURCE_DIR>
  PATCH_COMMAND autoreconf -fi <SOURCE_DIR>
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --host=${passmint_host}
    --prefix=<INSTALL_DIR> --disable-shared --enable-static
    --disable-dependency-tracking --without-pthreads
    CC=${CMAKE_C_COMPILER} "CFLAGS=-O2 ${passmint_libsodium_flags}"
  # The configure step runs again when its command, flags included,
  # changes; make tracks no flags and would keep the old objects.
  BUILD_COMMAND make clean
  COMMAND make -j ${passmint_jobs}
  INSTALL_COMMAND make install
  BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libsodium.a
  LOG_DOWNLOAD ON LOG_PATCH ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON
  LOG_OUTPUT_ON_FAILURE ON)
ExternalProject_Get_Property(libsodium INSTALL_DIR)
# An imported target's include folder must exist when it is defined.
file(MAKE_DIRECTORY ${INSTALL_DIR}/include)
add_library(passmint_libsodium_archive STATIC IMPORTED)
set_target_properties(passmint_libsodium_archive PROPERTIES
  IMPORTED_LOCATION ${INSTALL_DIR}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${INSTALL_DIR}/include)
add_dependencies(passmint_libsodium_archive libsodium)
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
