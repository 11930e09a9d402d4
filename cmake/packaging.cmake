# SPDX-License-Identifier: ISC
# Install rules, and CPack for archives of what they install.
#
#   cmake --install <build dir> --prefix <prefix>
#       puts <prefix>/bin/passmint and <prefix>/share/man/man1/passmint.1
#
# The Debian package is built by debian/rules (dpkg-buildpackage), which
# installs through these rules and leaves compressing the manual page to
# debhelper.

include(GNUInstallDirs)

install(TARGETS passmint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/passmint.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Archives of the installed files (cpack -G ZIP for Windows, for one); the
# Debian package is not made here.
set(CPACK_PACKAGE_NAME passmint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "passmint maintainers")
set(CPACK_PACKAGE_CONTACT "passmint maintainers <maintainers@passmint.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console dialogue that makes strong random passwords")
# A released binary needs no symbols; the build tree keeps them.
set(CPACK_STRIP_FILES ON)
include(CPack)
