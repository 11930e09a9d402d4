// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_ANSWER_H_
#define PASSMINT_DIALOGUE_ANSWER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

// What a typed length answer amounts to.
enum class answer_kind { not_a_number, below_minimum, above_maximum, accepted };

struct length_verdict {
  answer_kind kind;
  int length;  // the number, when kind is accepted; 0 otherwise
};

// Reads a length answer as its bytes arrive, in constant memory however long
// the line. The answer is a number when, after leading and trailing Unicode
// white space, it is an optional ASCII sign and decimal digits of any script,
// with single underscores allowed between two digits. Bytes that are not
// well-formed UTF-8 make it not a number.
struct length_classifier {
  enum class phase : std::uint8_t {
    leading_space,
    after_sign,
    in_digits,
    after_underscore,
    trailing_space,
    rejected,
  };
  phase state = phase::leading_space;
  bool negative = false;
  int magnitude = 0;  // saturates just above the longest length
  std::array<unsigned char, 4> pending{};  // a code point's bytes so far
  std::uint8_t pending_size = 0;
};

// Classifies the next bytes of the answer; the line end is not part of it.
void feed(length_classifier& classifier, std::string_view bytes);

// The verdict on the answer fed so far, taken as the whole answer.
length_verdict finish(const length_classifier& classifier);

// The verdict on a whole answer.
length_verdict classify_length(std::string_view answer);

// Reads the answer to the repeat question as its bytes arrive.
struct repeat_classifier {
  std::size_t size = 0;  // saturates at 2: only "exactly one byte" matters
  char first = '\0';
};

// Takes the next bytes of the answer.
void feed(repeat_classifier& classifier, std::string_view bytes);

// Whether the answer was exactly "n" or "N".
bool declines(const repeat_classifier& classifier);

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_ANSWER_H_
