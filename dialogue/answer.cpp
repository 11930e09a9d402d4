// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "composition/password.h"

namespace passmint {
namespace {

constexpr char32_t plus_sign = U'+';
constexpr char32_t minus_sign = U'-';
constexpr char32_t underscore = U'_';
constexpr char32_t ascii_zero = U'0';
constexpr char32_t ascii_nine = U'9';
constexpr unsigned char ascii_limit = 0x80;
constexpr char lowercase_no = 'n';
constexpr char uppercase_no = 'N';

// Any value above max_length classifies the same, so the magnitude stops
// growing there and a number of any size costs constant memory.
constexpr int saturated_magnitude = max_length + 1;

// The decimal value of c when it is a decimal digit of any script (Unicode
// category Nd), or -1.
int digit_value(char32_t c) {
  if (c >= ascii_zero && c <= ascii_nine) {
    return static_cast<int>(c - ascii_zero);
  }
  const auto code_point = static_cast<UChar32>(c);
  if (u_charType(code_point) != U_DECIMAL_DIGIT_NUMBER) {
    return -1;
  }
  return u_charDigitValue(code_point);
}

void take_digit(length_classifier& classifier, int value) {
  const int grown = classifier.magnitude * 10 + value;
  classifier.magnitude =
      grown > saturated_magnitude ? saturated_magnitude : grown;
  classifier.state = length_classifier::phase::in_digits;
}

void take_code_point(length_classifier& classifier, char32_t c) {
  using phase = length_classifier::phase;
  const bool space = u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
  const int digit = space ? -1 : digit_value(c);
  switch (classifier.state) {
    case phase::leading_space:
      if (space) {
        return;
      }
      if (c == plus_sign || c == minus_sign) {
        classifier.negative = c == minus_sign;
        classifier.state = phase::after_sign;
        return;
      }
      break;
    case phase::after_sign:
    case phase::after_underscore:
      break;
    case phase::in_digits:
      if (c == underscore) {
        classifier.state = phase::after_underscore;
        return;
      }
      if (space) {
        classifier.state = phase::trailing_space;
        return;
      }
      break;
    case phase::trailing_space:
      if (!space) {
        classifier.state = phase::rejected;
      }
      return;
    case phase::rejected:
      return;
  }
  if (digit >= 0) {
    take_digit(classifier, digit);
  } else {
    classifier.state = phase::rejected;
  }
}

// Feeds one byte through an incremental UTF-8 decoder. The bytes of a
// multi-byte sequence are gathered until the lead byte's count is reached,
// then ICU's decoder checks the whole sequence (overlong forms, surrogates
// and values past U+10FFFF included).
void take_byte(length_classifier& classifier, unsigned char byte) {
  if (classifier.pending_size == 0) {
    if (byte < ascii_limit) {
      take_code_point(classifier, byte);
      return;
    }
    const int trail_count = U8_COUNT_TRAIL_BYTES(byte);
    if (trail_count == 0) {
      classifier.state = length_classifier::phase::rejected;
      return;
    }
    classifier.pending[0] = byte;
    classifier.pending_size = 1;
    classifier.expected_size = static_cast<std::uint8_t>(trail_count + 1);
    return;
  }
  if (!U8_IS_TRAIL(byte)) {
    classifier.state = length_classifier::phase::rejected;
    return;
  }
  classifier.pending[classifier.pending_size++] = byte;
  if (classifier.pending_size < classifier.expected_size) {
    return;
  }
  const std::int32_t size = classifier.expected_size;
  std::int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(classifier.pending.data(), offset, size, c);
  classifier.pending_size = 0;
  if (c < 0 || offset != size) {
    classifier.state = length_classifier::phase::rejected;
    return;
  }
  take_code_point(classifier, static_cast<char32_t>(c));
}

}  // namespace

void feed(length_classifier& classifier, std::string_view bytes) {
  for (const char byte : bytes) {
    if (classifier.state == length_classifier::phase::rejected) {
      return;
    }
    take_byte(classifier, static_cast<unsigned char>(byte));
  }
}

length_verdict finish(const length_classifier& classifier) {
  using phase = length_classifier::phase;
  const bool complete = classifier.pending_size == 0 &&
                        (classifier.state == phase::in_digits ||
                         classifier.state == phase::trailing_space);
  if (!complete) {
    return {answer_kind::not_a_number, 0};
  }
  if ((classifier.negative && classifier.magnitude > 0) ||
      classifier.magnitude < min_length) {
    return {answer_kind::below_minimum, 0};
  }
  if (classifier.magnitude > max_length) {
    return {answer_kind::above_maximum, 0};
  }
  return {answer_kind::accepted, classifier.magnitude};
}

length_verdict classify_length(std::string_view answer) {
  length_classifier classifier;
  feed(classifier, answer);
  return finish(classifier);
}

void feed(repeat_classifier& classifier, std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  if (classifier.size == 0) {
    classifier.first = bytes.front();
  }
  classifier.size = std::min<std::size_t>(classifier.size + bytes.size(), 2);
}

bool declines(const repeat_classifier& classifier) {
  return classifier.size == 1 &&
         (classifier.first == lowercase_no || classifier.first == uppercase_no);
}

}  // namespace passmint
