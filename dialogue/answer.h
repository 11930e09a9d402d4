// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_ANSWER_H_
#define PASSMINT_DIALOGUE_ANSWER_H_

#include <cstddef>
#include <string_view>

#include "text/number.h"

namespace passmint {

// What a typed length answer amounts to.
enum class answer_kind { not_a_number, below_minimum, above_maximum, accepted };

struct length_verdict {
  answer_kind kind;
  int length;  // the number, when kind is accepted; 0 otherwise
};

// The verdict on a number read as a length: zero and negative numbers are
// below the minimum, and numbers of any size above the maximum are refused.
length_verdict classify_length(const whole_number& number);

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
