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

// The class whose pool holds c, or none.
inline char_class class_of(char c) {
  for (std::size_t i = 0; i < class_pools.size(); ++i) {
    if (class_pools[i].find(c) != std::string_view::npos) {
      return static_cast<char_class>(i);
    }
  }
  return char_class::none;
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

}  // namespace passmint

#endif  // PASSMINT_TESTS_TEST_SUPPORT_H_
