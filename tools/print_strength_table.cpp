// SPDX-License-Identifier: ISC
// Prints the manual page's strength table (from .TS to .TE), so that the
// page can be brought up to date whenever the composition changes.
#include <cstdio>

#include "composition/strength_table.h"

int main() {
  const std::string table = passmint::strength_table();
  return std::fputs(table.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1
                                                                           : 0;
}
