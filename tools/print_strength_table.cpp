// SPDX-License-Identifier: ISC
// Prints one of the manual page's strength tables (from .TS to .TE), so
// that the page can be brought up to date whenever the composition changes:
// the passwords' table, or with the argument `words` the passphrases'.
#include <cstdio>
#include <string_view>

#include "tools/strength_table.h"

int main(int argc, char** argv) {
  const bool words = argc > 1 && std::string_view(argv[1]) == "words";
  const std::string table = words ? passmint::passphrase_strength_table()
                                  : passmint::strength_table();
  return std::fputs(table.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1
                                                                           : 0;
}
