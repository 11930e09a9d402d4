// SPDX-License-Identifier: ISC
#include "tools/strength_table.h"

#include <array>
#include <cstdio>

#include "composition/passphrase.h"
#include "composition/password.h"
#include "composition/rule_count.h"
#include "composition/rule_text.h"
#include "composition/strength.h"

namespace passmint {

std::string strength_table() {
  // Too long to be sure of fitting the rest of a page: let it break.
  std::string table =
      ".TS\n"
      "tab(|) nokeep;\n"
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

std::string passphrase_strength_table() {
  // Ten words carry more bits than anyone needs; the manual says how the
  // rest go on.
  constexpr int table_max_words = 10;
  std::string table =
      ".TS\n"
      "tab(|);\n"
      "r r r.\n"
      "words|bits|bits with a digit\n"
      "_\n";
  for (int n = min_words; n <= table_max_words; ++n) {
    std::array<char, 128> row{};
    std::snprintf(row.data(), row.size(), "%d|%.1f|%.1f\n", n,
                  passphrase_bits(n, false, built_in_word_count),
                  passphrase_bits(n, true, built_in_word_count));
    table += row.data();
  }
  table += ".TE\n";
  return table;
}

namespace {

// The bits of a password of n characters that fits `text`, as -v gives
// them; 0 where the rules allow no such length.
double rule_bits(std::string_view text, int n) {
  parsed_rule rule;
  rule_lengths lengths;
  rule_shape shape;
  if (!parse_rule(text, rule).empty() || !lengths_of(rule, lengths).empty() ||
      n < lengths.shortest || n > lengths.longest ||
      !shape_of(rule, shape).empty()) {
    return 0;
  }
  return log2_of_count(count_fitting(shape, n));
}

}  // namespace

std::string rule_strength_table() {
  std::string table =
      ".TS\n"
      "tab(|);\n"
      "r r r.\n"
      "length|\\-\\-no\\-symbols|\\-\\-pin\n"
      "_\n";
  for (const int n : {4, 6, 8, 10, 12, 16, 20, 24, 32, 40, 50, 62}) {
    std::array<char, 128> row{};
    const double pin = rule_bits(pin_rules, n);
    if (pin > 0) {
      std::snprintf(row.data(), row.size(), "%d|%.1f|%.1f\n", n,
                    rule_bits(no_symbols_rules, n), pin);
    } else {
      std::snprintf(row.data(), row.size(), "%d|%.1f|\n", n,
                    rule_bits(no_symbols_rules, n));
    }
    table += row.data();
  }
  table += ".TE\n";
  return table;
}

}  // namespace passmint
