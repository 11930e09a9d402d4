# SPDX-License-Identifier: ISC
# passmint.exe's version resource (cmake/passmint.rc.in): the version,
# name, description and copyright that Windows shows in the file's
# properties, from the project's version and the licence's copyright line.

enable_language(RC)

# Four 16-bit numbers: major, minor, patch and tweak.
set(passmint_version_words
  "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
if(PROJECT_VERSION_TWEAK)
  string(REGEX REPLACE ",0$" ",${PROJECT_VERSION_TWEAK}" passmint_version_words
    "${passmint_version_words}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE passmint_copyright
  REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT passmint_copyright)
  message(FATAL_ERROR "LICENSE has no Copyright line for the version resource")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/passmint.rc.in
  ${CMAKE_CURRENT_BINARY_DIR}/passmint.rc @ONLY)
target_sources(passmint PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/passmint.rc)
