// SPDX-License-Identifier: ISC
#ifndef PASSMINT_FUZZ_REFERENCE_ANSWER_H_
#define PASSMINT_FUZZ_REFERENCE_ANSWER_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "composition/length.h"
#include "composition/password.h"
#include "tests/unicode_reference.h"
#include "text/code_points.h"

namespace passmint::fuzzing {

// The Unicode Character Database the reference reads, loaded once; without
// it there is nothing to compare with, so the fuzzer stops at once.
inline const reference::unicode_data& reference_unicode_data() {
  static const reference::unicode_data data = [] {
    reference::unicode_data loaded =
        reference::load_unicode_data(PASSMINT_UNICODE_DATA_DIR);
    if (!loaded.loaded || loaded.version != unicode_version()) {
      std::fprintf(
          stderr, "cannot read Unicode %.*s data in %s (read version: %s)\n",
          static_cast<int>(unicode_version().size()), unicode_version().data(),
          PASSMINT_UNICODE_DATA_DIR, loaded.version.c_str());
      std::abort();
    }
    return loaded;
  }();
  return data;
}

// A second reading of a length answer, written the plain way the streaming
// classifier avoids: decode the whole line first, trim it, then match the
// number form over the code points. It shares nothing with the classifier:
// its decoder is the slow bit-pattern one of tests/unicode_reference.h, and
// white space and digit values come from the Unicode Character Database's
// own files rather than from utf8proc. The fuzzers hold the classifier to it.
inline length_verdict reference_verdict(std::string_view answer) {
  constexpr char32_t plus_sign = U'+';
  constexpr char32_t minus_sign = U'-';
  constexpr char32_t underscore = U'_';
  constexpr length_verdict not_a_number{answer_kind::not_a_number, 0};
  // Anything above this classifies as too long, so bigger values need not be
  // told apart.
  constexpr int value_cap = 1000;
  const reference::unicode_data& database = reference_unicode_data();

  std::vector<char32_t> code_points;
  for (std::size_t offset = 0; offset < answer.size();) {
    const std::size_t size =
        reference::announced_size(static_cast<unsigned char>(answer[offset]));
    const char32_t c = reference::decode(answer.substr(offset, size));
    if (c == reference::not_decoded) {
      return not_a_number;
    }
    code_points.push_back(c);
    offset += size;
  }
  auto white = [&database](char32_t c) { return database.white_space[c]; };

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
  auto decimal_value = [&database](char32_t c) {
    return int{database.decimal[c]};
  };
  int value = 0;
  bool after_digit = false;
  for (std::size_t i = first; i < last; ++i) {
    const char32_t c = code_points[i];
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
