// SPDX-License-Identifier: ISC
#include "composition/strength_table.h"

#include <array>
#include <cstdio>

#include "composition/password.h"
#include "composition/strength.h"

namespace passmint {

// Builds tbl source in one string: a fixed header, a row for each length with counts from
// class_counts_for and strengths from password_bits, then the closing macro.
std::string strength_table() {
  // With tab(|), '|' separates cells, so a row needs eight fields, one per r; the lone '_' draws a
  // rule below the headings.
  std::string table =
      ".TS\n"
      "tab(|);\n"
      "r r r r r r r r.\n"
      "length|\\fIa\\fP|\\fIb\\fP|\\fIc\\fP|\\fId\\fP|bits|\\-B|"
      "\\-\\-letter\\-first\n"
      "_\n";
  const character_pools similar_excluded =
      make_pools(punctuation_marks, "", true);
  for (int n = min_length; n <= max_length; ++n) {
    const class_counts counts = class_counts_for(n);
    // Wide enough for any int, so the row can never be cut short.
    std::array<char, 128> row{};
    // Arguments follow the heading order; %.1f rounds the bits to one decimal.
    std::snprintf(row.data(), row.size(), "%d|%d|%d|%d|%d|%.1f|%.1f|%.1f\n", n,
                  counts.lowercase, counts.uppercase, counts.digits,
                  counts.punctuation, password_bits(n),
                  password_bits(n, similar_excluded),
                  password_bits(n, make_pools(), true));
    table += row.data();
  }
  table += ".TE\n";
  return table;
}

}  // namespace passmint
