// SPDX-License-Identifier: ISC
#ifndef PASSMINT_FUZZ_REFERENCE_ANSWER_H_
#define PASSMINT_FUZZ_REFERENCE_ANSWER_H_

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "composition/password.h"
#include "dialogue/answer.h"

namespace passmint::fuzzing {

// A second reading of a length answer, written the plain way the streaming
// classifier avoids: decode the whole line first, trim it, then match the
// number form over the code points. The fuzzers hold the classifier to it.
inline length_verdict reference_verdict(std::string_view answer) {
  constexpr UChar32 plus_sign = U'+';
  constexpr UChar32 minus_sign = U'-';
  constexpr UChar32 underscore = U'_';
  constexpr length_verdict not_a_number{answer_kind::not_a_number, 0};
  // Anything above this classifies as too long, so bigger values need not be
  // told apart.
  constexpr int value_cap = 1000;

  std::vector<UChar32> code_points;
  const auto size = static_cast<std::int32_t>(answer.size());
  std::int32_t offset = 0;
  while (offset < size) {
    UChar32 c = 0;
    U8_NEXT(answer.data(), offset, size, c);
    if (c < 0) {
      return not_a_number;
    }
    code_points.push_back(c);
  }

  std::size_t first = 0;
  std::size_t last = code_points.size();
  while (first < last && u_isUWhiteSpace(code_points[first]) != 0) {
    ++first;
  }
  while (last > first && u_isUWhiteSpace(code_points[last - 1]) != 0) {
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
  // Numeric_Type=Decimal is, by Unicode's stability rules, the same set as
  // General_Category=Nd; asking for it keeps this reading independent of the
  // classifier's own digit test.
  auto decimal_value = [](UChar32 c) {
    if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_DECIMAL) {
      return -1;
    }
    return static_cast<int>(u_getNumericValue(c));
  };
  int value = 0;
  bool after_digit = false;
  for (std::size_t i = first; i < last; ++i) {
    const UChar32 c = code_points[i];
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
