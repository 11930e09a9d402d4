# SPDX-License-Identifier: ISC
# The Windows download is rebuilt bit for bit from its commit by anyone
# (doc/windows.md): what the compiler and the linker write into
# passmint.exe must not depend on where or when it was built. The ZIP's
# own dates, order and modes are fixed when it is made
# (cmake/windows-zip.cmake).
#
# Sets, for the code built outside CMake (libsodium):
#   PASSMINT_REPRODUCIBLE_C_FLAGS  the compiler flags below, as a list

# __FILE__ in libsodium's assertions, and any debugging information, name
# the source files: as seen from the source folder, not from the folder
# the tree was unpacked in. libsodium and utf8proc (and GoogleTest) are
# unpacked and built in the build folder, wherever that is, often inside
# the source folder: GCC applies the last matching map, so the build
# folder's comes second and wins.
set(PASSMINT_REPRODUCIBLE_C_FLAGS
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_compile_options(${PASSMINT_REPRODUCIBLE_C_FLAGS})

# The linker would put the time of the link in the PE header; this leaves
# it 0. The ZIP's copy gets the source's date there when strip rewrites
# the header (CPack runs it with SOURCE_DATE_EPOCH set).
add_link_options(LINKER:--no-insert-timestamp)
