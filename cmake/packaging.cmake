# SPDX-License-Identifier: ISC
# Install rules, and CPack for archives of what they install.
#
#   cmake --install <build dir> --prefix <prefix>
#       puts <prefix>/bin/passmint and <prefix>/share/man/man1/passmint.1,
#       and the completions in each shell's folder for packages: under
#       <prefix>/share, bash-completion/completions/passmint,
#       fish/vendor_completions.d/passmint.fish, and zsh's _passmint in
#       zsh/vendor-completions, Debian's, for the prefix /usr, or else in
#       zsh/site-functions, which zsh itself searches under its prefix
#
# The Debian package is built by debian/rules (dpkg-buildpackage), which
# installs through these rules and leaves compressing the manual page to
# debhelper.

include(GNUInstallDirs)

install(TARGETS passmint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/passmint.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PASSMINT_COMPLETIONS_DIR}/passmint
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(passmint_zsh_folder vendor-completions)
else()
  set(passmint_zsh_folder site-functions)
endif()
install(FILES ${PASSMINT_COMPLETIONS_DIR}/_passmint
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/${passmint_zsh_folder})
install(FILES ${PASSMINT_COMPLETIONS_DIR}/passmint.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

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
