# SPDX-License-Identifier: ISC
# The Windows release: cpack -G ZIP in the cross build's folder makes
#
#   passmint-<version>-win64.zip
#     passmint-<version>-win64/passmint.exe      (stripped)
#     passmint-<version>-win64/windows.md, LICENSE
#     passmint-<version>-win64/passmint-completion.ps1
#                                                PowerShell's completion
#     passmint-<version>-win64/third-party/      the licences of all that
#                                                passmint.exe links in, and
#                                                of its word list
#   SHA256SUMS                                   the ZIP's SHA-256
#
# The program is one static .exe, so what it is made of ships with it: the
# libraries' licence texts are copied from the build machine's Debian
# packages, the ones whose libraries were linked, when the ZIP is made; the
# word list's comes from the tree, as the list does.

set(passmint_third_party third-party)

# Debian's copyright files and common licences, by the name each gets in
# the ZIP. libsodium, utf8proc and jansson were cross-built from the source packages
# of the -dev packages named; libstdc++, libgcc, the C runtime and
# winpthreads come with Debian's mingw-w64 compiler. GPL-3 is GCC's: its
# copyright file points to that text instead of holding it.
set(passmint_licence_files
  libsodium.txt /usr/share/doc/libsodium-dev/copyright
  utf8proc.txt /usr/share/doc/libutf8proc-dev/copyright
  jansson.txt /usr/share/doc/libjansson-dev/copyright
  GPL-3.txt /usr/share/common-licenses/GPL-3
  gcc-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
  mingw-w64-runtime.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright)

# The word list's licence, kept in the tree beside the list.
list(APPEND passmint_licence_files
  CC-BY-3.0-US.txt ${PROJECT_SOURCE_DIR}/data/CC-BY-3.0-US.txt)

while(passmint_licence_files)
  list(POP_FRONT passmint_licence_files name source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} is missing: the Windows ZIP needs its "
      "licence text (tools/build-windows packages installs the packages)")
  endif()
  install(FILES "${source}" DESTINATION ${passmint_third_party} RENAME ${name})
endwhile()

# The notice names the Debian source packages, and their versions, that the
# libraries were built from: "<source package> <version>".
function(passmint_source_version package variable)
  execute_process(
    COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${package}
    OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT source MATCHES "^[^ ]+ [^ ]+$")
    message(FATAL_ERROR "cannot tell which Debian source ${package} comes from")
  endif()
  set(${variable} "${source}" PARENT_SCOPE)
endfunction()
passmint_source_version(libsodium-dev PASSMINT_LIBSODIUM_SOURCE)
passmint_source_version(libutf8proc-dev PASSMINT_UTF8PROC_SOURCE)
passmint_source_version(libjansson-dev PASSMINT_JANSSON_SOURCE)
passmint_source_version(gcc-mingw-w64-base PASSMINT_GCC_SOURCE)
# That source's own version is not GCC's: the package's version names both.
execute_process(COMMAND dpkg-query -W -f=\${Version} gcc-mingw-w64-base
  OUTPUT_VARIABLE PASSMINT_GCC_VERSION ERROR_QUIET)
passmint_source_version(mingw-w64-x86-64-dev PASSMINT_MINGW_SOURCE)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/NOTICE.txt
  @ONLY NEWLINE_STYLE CRLF CONTENT [=[
passmint @PROJECT_VERSION@ for 64-bit Windows: the software linked into it

passmint.exe is a single program file that needs no DLL of its own: the
libraries below are linked into it statically, and the word list of its
passphrases is compiled into it. Their copyright notices and licences are
in this folder, as Debian ships them.

- libsodium (the ChaCha20 generator, wiping memory), built from Debian's
  source package @PASSMINT_LIBSODIUM_SOURCE@.
  ISC licence: libsodium.txt.

- utf8proc (UTF-8 decoding and Unicode general categories), built from
  Debian's source package @PASSMINT_UTF8PROC_SOURCE@.
  MIT (Expat) licence, and the Unicode data licence for its tables of
  Unicode character data: utf8proc.txt.

- jansson (reading the list of sites' password rules), built from
  Debian's source package @PASSMINT_JANSSON_SOURCE@.
  MIT (Expat) licence: jansson.txt.

- GCC's run-time support library (libgcc), and its C++ library
  (libstdc++) where the program uses it, from Debian's
  @PASSMINT_GCC_SOURCE@ (package version @PASSMINT_GCC_VERSION@).
  GNU GPL version 3 or later with the GCC Runtime Library Exception,
  version 3.1: gcc-runtime.txt (which holds the exception) and GPL-3.txt.

- The mingw-w64 runtime (the C run-time start-up code, libmingwex and the
  import libraries of Windows' DLLs), and winpthreads where the program
  uses it, from Debian's @PASSMINT_MINGW_SOURCE@.
  ZPL 2.1, MIT and other permissive licences: mingw-w64-runtime.txt.

- The EFF's large word list (the words of passphrases), (c) 2016
  Electronic Frontier Foundation, https://www.eff.org/dice, as Debian's
  xkcdpass package ships it, without its four words that hold a hyphen.
  Creative Commons Attribution 3.0 United States: CC-BY-3.0-US.txt.
]=])
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/NOTICE.txt
  DESTINATION ${passmint_third_party})

install(TARGETS passmint RUNTIME DESTINATION .)
# The Windows user's page rather than the README, which speaks of Debian.
install(FILES ${PROJECT_SOURCE_DIR}/doc/windows.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PASSMINT_COMPLETIONS_DIR}/passmint-completion.ps1
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME passmint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "passmint maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console dialogue that makes strong random passwords")
set(CPACK_PACKAGE_FILE_NAME passmint-${PROJECT_VERSION}-win64)
# The released program needs no symbols; the build folder keeps them.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

# Two builds of one commit make the same ZIP, byte for byte, whatever
# their folder, clock, time zone, umask or user: doc/windows.md tells
# users how to check a download and how to rebuild it. CPack's ZIP alone
# does not (CMake 3.25): it dates the entries SOURCE_DATE_EPOCH, but in
# the local time zone, lists files in the order the staging folder
# returns them, and records the builder's user and group and the umask's
# folder modes. So cpack reads windows-zip-date.cmake first, which sets
# SOURCE_DATE_EPOCH (strip writes it into passmint.exe's header), and
# runs windows-zip-normalize.cmake last, which fixes the entries with
# Debian's strip-nondeterminism and writes SHA256SUMS.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows-zip-date.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows-zip-normalize.cmake)
set(CPACK_PASSMINT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
