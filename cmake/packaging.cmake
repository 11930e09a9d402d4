# SPDX-License-Identifier: ISC
# Install rules.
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
