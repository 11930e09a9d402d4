// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <algorithm>

#include "composition/password.h"
#include "text/code_points.h"

namespace passmint {
namespace {

constexpr char32_t plus_sign = U'+';
constexpr char32_t minus_sign = U'-';
constexpr char32_t underscore = U'_';
constexpr unsigned char ascii_limit = 0x80;
constexpr char lowercase_no = 'n';
constexpr char uppercase_no = 'N';

// Any value above max_length classifies the same, so the magnitude stops
// growing there and a number of any size costs constant memory.
constexpr int saturated_magnitude = max_length + 1;

void take_digit(length_classifier& classifier, int value) {
  const int grown = classifier.magnitude * 10 + value;
  classifier.magnitude =
      grown > saturated_magnitude ? saturated_magnitude : grown;
  classifier.state = length_classifier::phase::in_digits;
}

void take_code_point(length_classifier& classifier, char32_t c) {
  using phase = length_classifier::phase;
  const bool space = is_white_space(c);
  const int digit = space ? -1 : decimal_digit_value(c);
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

// Feeds one byte through an incremental UTF-8 decoder. The lead byte tells
// how many bytes its sequence has; they are gathered and the complete
// sequence is then checked and decoded. So a code point split across reads
// is neither lost nor taken early, and a sequence that is ill-formed
// anywhere (a bad lead or continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF) rejects the answer.
void take_byte(length_classifier& classifier, unsigned char byte) {
  // ASCII, nearly every answer, needs no decoding.
  if (classifier.pending_size == 0 && byte < ascii_limit) {
    take_code_point(classifier, byte);
    return;
  }
  classifier.pending[classifier.pending_size++] = byte;
  const std::size_t size = utf8_sequence_size(classifier.pending[0]);
  if (classifier.pending_size < size) {
    return;
  }
  const char32_t c =
      decode_utf8({reinterpret_cast<const char*>(classifier.pending.data()),
                   classifier.pending_size});
  classifier.pending_size = 0;
  if (c == no_code_point) {
    classifier.state = length_classifier::phase::rejected;
    return;
  }
  take_code_point(classifier, c);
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
