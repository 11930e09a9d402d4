// SPDX-License-Identifier: ISC
// Prints one of the manual page's strength tables (from .TS to .TE), so
// that the page can be brought up to date whenever the composition changes:
// the passwords' table, or with the argument `words` the passphrases', with
// `rules` that of --no-symbols and --pin.
#include <cstdio>
#include <string_view>

#include "tools/strength_table.h"

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "";
  const std::string table = which == "words"
                                ? passmint::passphrase_strength_table()
                            : which == "rules" ? passmint::rule_strength_table()
                                               : passmint::strength_table();
  return std::fputs(table.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1
                                                                           : 0;
}
