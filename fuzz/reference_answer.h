// SPDX-License-Identifier: ISC
#ifndef PASSMINT_FUZZ_REFERENCE_ANSWER_H_
#define PASSMINT_FUZZ_REFERENCE_ANSWER_H_

#include <unictype.h>
#include <unistr.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "composition/password.h"
#include "dialogue/answer.h"

namespace passmint::fuzzing {

// A second reading of a length answer, written the plain way the streaming
// classifier avoids: decode the whole line first, trim it, then match the
// number form over the code points. It asks libunistring through other
// entry points and tables than the classifier does (a whole-string check and
// decoder, the generic property look-up, the numeric value field), so a slip
// in one reading is not repeated in the other. The fuzzers hold the
// classifier to it.
inline length_verdict reference_verdict(std::string_view answer) {
  constexpr ucs4_t plus_sign = U'+';
  constexpr ucs4_t minus_sign = U'-';
  constexpr ucs4_t underscore = U'_';
  constexpr length_verdict not_a_number{answer_kind::not_a_number, 0};
  // Anything above this classifies as too long, so bigger values need not be
  // told apart.
  constexpr int value_cap = 1000;

  const auto* const bytes =
      reinterpret_cast<const std::uint8_t*>(answer.data());
  if (u8_check(bytes, answer.size()) != nullptr) {
    return not_a_number;
  }
  // The line is well-formed, so every step takes one whole code point.
  std::vector<ucs4_t> code_points;
  for (std::size_t offset = 0; offset < answer.size();) {
    ucs4_t c = 0;
    offset += static_cast<std::size_t>(
        u8_mbtouc(&c, bytes + offset, answer.size() - offset));
    code_points.push_back(c);
  }
  auto white = [](ucs4_t c) {
    return uc_is_property(c, UC_PROPERTY_WHITE_SPACE);
  };

  std::size_t first = 0;
  std::size_t last = code_points.size();
  while (first < last && white(code_points[first])) {
    ++first;
  }
  while (last > first && white(code_points[last - 1])) {
    --last;
  }

  bool negative = false;
  if (first < last &&
      (code_points[first] == plus_sign || code_points[first] == minus_sign)) {
    negative = code_points[first] == minus_sign;
    ++first;
  }
  if (first == last) {
    return not_a_number;
  }
  // Every Nd character has a whole numeric value from 0 to 9 (a Unicode
  // stability rule); taking it from the numeric value field rather than the
  // decimal digit field keeps this reading apart from the classifier's.
  auto decimal_value = [](ucs4_t c) {
    if (!uc_is_general_category_withtable(c, UC_CATEGORY_MASK_Nd)) {
      return -1;
    }
    const uc_fraction_t value = uc_numeric_value(c);
    return value.denominator == 1 ? value.numerator : -1;
  };
  int value = 0;
  bool after_digit = false;
  for (std::size_t i = first; i < last; ++i) {
    const ucs4_t c = code_points[i];
    if (c == underscore) {
      // Only between two digits: a digit before it, one right after it.
      if (!after_digit || i + 1 == last ||
          decimal_value(code_points[i + 1]) < 0) {
        return not_a_number;
      }
      after_digit = false;
      continue;
    }
    const int digit = decimal_value(c);
    if (digit < 0) {
      return not_a_number;
    }
    value = value * 10 + digit;
    if (value > value_cap) {
      value = value_cap;
    }
    after_digit = true;
  }

  if ((negative && value != 0) || value < min_length) {
    return {answer_kind::below_minimum, 0};
  }
  if (value > max_length) {
    return {answer_kind::above_maximum, 0};
  }
  return {answer_kind::accepted, value};
}

}  // namespace passmint::fuzzing

#endif  // PASSMINT_FUZZ_REFERENCE_ANSWER_H_
