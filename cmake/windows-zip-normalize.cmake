# SPDX-License-Identifier: ISC
# Run by cpack once it has made the Windows ZIP, before it copies it to
# the package folder (CPACK_POST_BUILD_SCRIPTS, cmake/windows-zip.cmake):
# strip-nondeterminism gives every entry the date SOURCE_DATE_EPOCH
# (cmake/windows-zip-date.cmake), written as UTC, mode 644 or 755 and
# owner 0, and sorts the entries by name. Then SHA256SUMS, beside the ZIP
# in the package folder, takes its SHA-256 in sha256sum's format, so that
# `sha256sum -c SHA256SUMS` checks it.

# Should that fail, cpack fails, and neither a ZIP that was not fixed nor
# the sums of an earlier one are left in the package folder.
file(REMOVE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
function(passmint_unfixed_zip)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGV})
endfunction()

find_program(passmint_strip_nondeterminism strip-nondeterminism)
if(NOT passmint_strip_nondeterminism)
  passmint_unfixed_zip("strip-nondeterminism is missing (Debian's package "
    "of that name, which tools/build-windows installs): without it the ZIP "
    "holds this build's order of files, owner and file modes")
endif()
set(passmint_sums "")
foreach(passmint_package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${passmint_strip_nondeterminism} --type zip
      --timestamp $ENV{SOURCE_DATE_EPOCH} ${passmint_package}
    RESULT_VARIABLE passmint_failed)
  if(passmint_failed)
    passmint_unfixed_zip("strip-nondeterminism failed on ${passmint_package}")
  endif()
  file(SHA256 ${passmint_package} passmint_hash)
  get_filename_component(passmint_name ${passmint_package} NAME)
  string(APPEND passmint_sums "${passmint_hash}  ${passmint_name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${passmint_sums}")
