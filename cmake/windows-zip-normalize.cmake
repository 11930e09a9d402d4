# SPDX-License-Identifier: ISC
# Run by cpack once it has made the Windows ZIP, before it copies it to
# the package folder (CPACK_POST_BUILD_SCRIPTS, cmake/windows-zip.cmake):
# strip-nondeterminism gives every entry the date SOURCE_DATE_EPOCH
# (cmake/windows-zip-date.cmake), written as UTC, mode 644 or 755 and no
# owner, and sorts the entries by name. Then SHA256SUMS, beside the ZIP in
# the package folder, takes its SHA-256 in sha256sum's format, so that
# `sha256sum -c SHA256SUMS` checks it.

find_program(passmint_strip_nondeterminism strip-nondeterminism)
if(NOT passmint_strip_nondeterminism)
  message(FATAL_ERROR "strip-nondeterminism is missing (Debian's package of "
    "that name, which tools/build-windows installs): without it the ZIP "
    "holds this build's order of files, owner and file modes")
endif()
set(passmint_sums "")
foreach(passmint_package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${passmint_strip_nondeterminism} --type zip
      --timestamp $ENV{SOURCE_DATE_EPOCH} ${passmint_package}
    COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 ${passmint_package} passmint_hash)
  get_filename_component(passmint_name ${passmint_package} NAME)
  string(APPEND passmint_sums "${passmint_hash}  ${passmint_name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${passmint_sums}")
