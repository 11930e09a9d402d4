// SPDX-License-Identifier: ISC
#include "composition/strength_table.h"

#include <array>
#include <cstdio>

#include "composition/password.h"
#include "composition/strength.h"

namespace passmint {

std::string strength_table() {
  std::string table =
      "| length | lowercase | uppercase | digits | punctuation | bits  |\n"
      "| -----: | --------: | --------: | -----: | ----------: | ----: |\n";
  for (int n = min_length; n <= max_length; ++n) {
    const class_counts counts = class_counts_for(n);
    // Wide enough for any int, so the row can never be cut short.
    std::array<char, 128> row{};
    std::snprintf(row.data(), row.size(),
                  "| %6d | %9d | %9d | %6d | %11d | %5.1f |\n", n,
                  counts.lowercase, counts.uppercase, counts.digits,
                  counts.punctuation, password_bits(n));
    table += row.data();
  }
  return table;
}

}  // namespace passmint
