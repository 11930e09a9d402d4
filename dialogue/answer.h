// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_ANSWER_H_
#define PASSMINT_DIALOGUE_ANSWER_H_

#include <cstddef>
#include <string_view>

namespace passmint {

// Reads the answer to the repeat question as its bytes arrive.
struct repeat_classifier {
  std::size_t size = 0;  // saturates at 2: only "exactly one byte" matters
  char first = '\0';
};

// Takes the next bytes of the answer.
void classify_more(repeat_classifier& classifier, std::string_view bytes);

// Whether the answer was exactly "n" or "N".
bool declines(const repeat_classifier& classifier);

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_ANSWER_H_
