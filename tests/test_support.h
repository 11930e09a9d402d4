// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_TEST_SUPPORT_H_
#define PASSMINT_TESTS_TEST_SUPPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "composition/password.h"

namespace passmint {

// The key a small number stands for, so that a test's generator gives the
// same stream every run: keystream_generator generator{numbered_key(42)}.
inline std::array<unsigned char, generator_key_size> numbered_key(
    std::uint64_t number) {
  std::array<unsigned char, generator_key_size> key{};
  std::memcpy(key.data(), &number, sizeof number);
  return key;
}

// The four character classes, in the order of class_counts.
enum class char_class { lowercase, uppercase, digit, punctuation, none };

inline constexpr std::array<std::string_view, 4> class_pools = {
    lowercase_letters, uppercase_letters, decimal_digits, punctuation_marks};

// The class whose pool holds c, or none. A table, because the statistics
// tests ask this of every character of ten million passwords.
inline char_class class_of(char c) {
  static constexpr std::array<char_class, 256> classes = [] {
    std::array<char_class, 256> table{};
    table.fill(char_class::none);
    for (std::size_t i = 0; i < class_pools.size(); ++i) {
      for (const char member : class_pools[i]) {
        table[static_cast<unsigned char>(member)] = static_cast<char_class>(i);
      }
    }
    return table;
  }();
  return classes[static_cast<unsigned char>(c)];
}

// How many characters of each class the text holds.
inline class_counts count_classes(std::string_view text) {
  class_counts counts{0, 0, 0, 0};
  for (const char c : text) {
    switch (class_of(c)) {
      case char_class::lowercase:
        ++counts.lowercase;
        break;
      case char_class::uppercase:
        ++counts.uppercase;
        break;
      case char_class::digit:
        ++counts.digits;
        break;
      case char_class::punctuation:
        ++counts.punctuation;
        break;
      case char_class::none:
        break;
    }
  }
  return counts;
}

inline bool operator==(const class_counts& a, const class_counts& b) {
  return a.lowercase == b.lowercase && a.uppercase == b.uppercase &&
         a.digits == b.digits && a.punctuation == b.punctuation;
}

// Whether no character occurs twice in the text.
inline bool all_distinct(std::string_view text) {
  std::array<bool, 256> seen{};
  for (const char c : text) {
    bool& slot = seen[static_cast<unsigned char>(c)];
    if (slot) {
      return false;
    }
    slot = true;
  }
  return true;
}

// What keeps `password` from being one that compose_password makes for its
// length, or an empty view when nothing does: 6 to 50 distinct characters,
// each from one of the four pools, in the class counts of that length. The
// one password check of the tests and the fuzzers.
inline std::string_view password_flaw(std::string_view password) {
  if (password.size() < static_cast<std::size_t>(min_length) ||
      password.size() > static_cast<std::size_t>(max_length)) {
    return "a length outside 6 to 50";
  }
  if (!all_distinct(password)) {
    return "a character repeats";
  }
  const class_counts counts = count_classes(password);
  if (counts.lowercase + counts.uppercase + counts.digits +
          counts.punctuation !=
      static_cast<int>(password.size())) {
    return "a character from no pool";
  }
  if (!(counts == class_counts_for(static_cast<int>(password.size())))) {
    return "class counts other than its length's";
  }
  return {};
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_TEST_SUPPORT_H_
