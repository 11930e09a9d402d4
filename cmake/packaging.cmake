# SPDX-License-Identifier: ISC
# Install rules and the Debian package.
#
#   cmake --install <build dir> --prefix <prefix>
#       puts <prefix>/bin/passmint and <prefix>/share/man/man1/passmint.1
#   cpack -G DEB  (in the build dir)
#       makes passmint_<version>_<arch>.deb for /usr

include(GNUInstallDirs)

# Installing and packaging take what the build made and never start a build
# themselves: the package test runs cpack while CTest runs the other tests,
# and must not relink their executables under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS passmint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/passmint.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian ships manual pages gzipped (-n: no name or time stamp, so the
# package is reproducible); a plain install keeps the page as written.
if(IS_ABSOLUTE "${CMAKE_INSTALL_MANDIR}")
  set(passmint_installed_page "${CMAKE_INSTALL_MANDIR}/man1/passmint.1")
else()
  set(passmint_installed_page
    "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/passmint.1")
endif()
install(CODE "
  if(PASSMINT_COMPRESS_MAN_PAGES)
    execute_process(
      COMMAND gzip -9nf \"\$ENV{DESTDIR}${passmint_installed_page}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME passmint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "passmint developers")
set(CPACK_PACKAGE_CONTACT "passmint developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console program that makes strong passwords")
set(CPACK_PACKAGE_DESCRIPTION
  "passmint asks for a length from 6 to 50 and answers with a password of
exactly that length: lowercase and uppercase letters, digits and ASCII
punctuation in the shares 3 : 3 : 2 : 2, no character twice, in shuffled
order. Every draw comes from a ChaCha20 keystream keyed once per run from
the kernel's entropy source, without modulo bias.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A released binary needs no symbols; the build tree keeps them.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "passmint developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is worked out by dpkg-shlibdeps from what the binary links: at
# most the C library when libsodium, ICU and libstdc++ are linked in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES PASSMINT_COMPRESS_MAN_PAGES=ON)

include(CPack)
