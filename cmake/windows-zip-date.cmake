# SPDX-License-Identifier: ISC
# Read by cpack before it installs anything into the Windows ZIP
# (CPACK_PROJECT_CONFIG_FILE, cmake/windows-zip.cmake): exports
# SOURCE_DATE_EPOCH, the date that passmint.exe's header and every entry
# of the ZIP carry, for the rest of the run. A date already set is kept;
# otherwise it is the date of the commit that the source folder holds or,
# in a tree without git (an unpacked tarball), of debian/changelog's
# latest entry, which also dates the Debian package.

set(passmint_source ${CPACK_PASSMINT_SOURCE_DIR})
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(passmint_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(passmint_epoch_from "SOURCE_DATE_EPOCH")
else()
  # Only the source folder's own repository: a tarball unpacked inside
  # some other checkout must not take that one's date.
  execute_process(COMMAND git -C ${passmint_source} rev-parse --show-toplevel
    OUTPUT_VARIABLE passmint_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(passmint_top)
    file(REAL_PATH ${passmint_top} passmint_top)
  endif()
  file(REAL_PATH ${passmint_source} passmint_source)
  if(passmint_top STREQUAL passmint_source)
    execute_process(COMMAND git -C ${passmint_source} log -1 --format=%ct
      OUTPUT_VARIABLE passmint_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(passmint_epoch_from "the commit's date")
  else()
    execute_process(
      COMMAND dpkg-parsechangelog -l ${passmint_source}/debian/changelog -STimestamp
      OUTPUT_VARIABLE passmint_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(passmint_epoch_from "debian/changelog")
  endif()
endif()
if(NOT passmint_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no date for the ZIP from ${passmint_epoch_from}: "
    "'${passmint_epoch}' (set SOURCE_DATE_EPOCH to a number of seconds)")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${passmint_epoch})
message(STATUS "SOURCE_DATE_EPOCH=${passmint_epoch} (${passmint_epoch_from})")
