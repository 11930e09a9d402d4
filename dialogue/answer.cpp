// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <unictype.h>
#include <unistr.h>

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
// u8_mbtoucr's answer when the bytes so far begin a code point but do not
// finish it yet.
constexpr int incomplete_sequence = -2;
constexpr char lowercase_no = 'n';
constexpr char uppercase_no = 'N';

// Any value above max_length classifies the same, so the magnitude stops
// growing there and a number of any size costs constant memory.
constexpr int saturated_magnitude = max_length + 1;

// The decimal value of c when it is a decimal digit of any script (Unicode
// category Nd), or -1. Which digits exist is up to the Unicode version of
// libunistring's tables (14.0 in Debian 12's 1.0).
int digit_value(char32_t c) {
  if (c >= ascii_zero && c <= ascii_nine) {
    return static_cast<int>(c - ascii_zero);
  }
  const auto code_point = static_cast<ucs4_t>(c);
  if (!uc_is_general_category(code_point, UC_DECIMAL_DIGIT_NUMBER)) {
    return -1;
  }
  return uc_decimal_value(code_point);
}

void take_digit(length_classifier& classifier, int value) {
  const int grown = classifier.magnitude * 10 + value;
  classifier.magnitude =
      grown > saturated_magnitude ? saturated_magnitude : grown;
  classifier.state = length_classifier::phase::in_digits;
}

void take_code_point(length_classifier& classifier, char32_t c) {
  using phase = length_classifier::phase;
  const bool space = uc_is_property_white_space(static_cast<ucs4_t>(c));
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
// multi-byte sequence are gathered and, after each one, handed to
// libunistring's checked decoder, which tells a sequence that still lacks
// bytes from one that can never become a code point (overlong forms,
// surrogates, values past U+10FFFF, a lead or continuation byte out of
// place). So a code point split across reads is neither lost nor taken early.
void take_byte(length_classifier& classifier, unsigned char byte) {
  // ASCII, nearly every answer, needs no decoding.
  if (classifier.pending_size == 0 && byte < ascii_limit) {
    take_code_point(classifier, byte);
    return;
  }
  classifier.pending[classifier.pending_size++] = byte;
  ucs4_t c = 0;
  const int size =
      u8_mbtoucr(&c, classifier.pending.data(), classifier.pending_size);
  if (size == incomplete_sequence &&
      classifier.pending_size < classifier.pending.size()) {
    return;
  }
  // Every shorter prefix was incomplete, so a well-formed code point ends at
  // this byte; anything else (an invalid sequence, or four bytes still
  // incomplete) is ill-formed.
  const bool decoded = size == classifier.pending_size;
  classifier.pending_size = 0;
  if (!decoded) {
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
