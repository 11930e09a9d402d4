// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <algorithm>

#include "composition/password.h"

namespace passmint {

length_verdict classify_length(const whole_number& number) {
  if (!number.is_number) {
    return {answer_kind::not_a_number, 0};
  }
  if (number.negative || number.magnitude < min_length) {
    return {answer_kind::below_minimum, 0};
  }
  if (number.too_large || number.magnitude > max_length) {
    return {answer_kind::above_maximum, 0};
  }
  return {answer_kind::accepted, static_cast<int>(number.magnitude)};
}

length_verdict classify_length(std::string_view answer) {
  return classify_length(read_number(answer));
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
         (classifier.first == 'n' || classifier.first == 'N');
}

}  // namespace passmint
