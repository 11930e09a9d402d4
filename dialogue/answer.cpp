// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <algorithm>

namespace passmint {

// Folds an answer arriving in pieces into its first byte and a capped length, which is all the
// final check for a refusal needs.
void classify_more(repeat_classifier& classifier, std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  if (classifier.size == 0) {
    classifier.first = bytes.front();
  }
  classifier.size = std::min<std::size_t>(classifier.size + bytes.size(), 2);
}

bool declines(const repeat_classifier& classifier) {
  // An empty answer leaves size 0 and "no" gives 2, so neither declines.
  return classifier.size == 1 &&
         (classifier.first == 'n' || classifier.first == 'N');
}

}  // namespace passmint
