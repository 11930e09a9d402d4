// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_LENGTH_H_
#define PASSMINT_COMPOSITION_LENGTH_H_

#include <string_view>

#include "text/number.h"

namespace passmint {

// The lengths a password may have.
inline constexpr int min_length = 6;
inline constexpr int max_length = 50;

// What a length, typed or given as an argument, amounts to.
enum class answer_kind { not_a_number, below_minimum, above_maximum, accepted };

struct length_verdict {
  answer_kind kind;
  int length;  // the number, when kind is accepted; 0 otherwise
};

// The verdict on a number read as a length: zero and negative numbers are
// below the minimum, and numbers of any size above the maximum are refused.
length_verdict classify_length(const whole_number& number);

// The verdict on a whole text.
length_verdict classify_length(std::string_view text);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_LENGTH_H_
