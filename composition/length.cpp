// SPDX-License-Identifier: ISC
#include "composition/length.h"

namespace passmint {

length_verdict classify_length(const whole_number& number) {
  if (!number.is_number) {
    return {answer_kind::not_a_number, 0};
  }
  // The sign is tested before too_large, so a negative number too large to hold still counts as
  // below the minimum.
  if (number.negative || number.magnitude < min_length) {
    return {answer_kind::below_minimum, 0};
  }
  if (number.too_large || number.magnitude > max_length) {
    return {answer_kind::above_maximum, 0};
  }
  // Only magnitudes from 6 to 50 get here, so the cast loses nothing.
  return {answer_kind::accepted, static_cast<int>(number.magnitude)};
}

length_verdict classify_length(std::string_view text) {
  return classify_length(read_number(text));
}

}  // namespace passmint
