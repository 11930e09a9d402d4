// SPDX-License-Identifier: ISC
#include "composition/password.h"

#include <sodium.h>

#include <cmath>

namespace passmint {

void wipe_memory(void* data, std::size_t size) { sodium_memzero(data, size); }

password_text::password_text(password_text&& other) noexcept
    : characters(other.characters), length(other.length) {}

password_text::~password_text() {
  wipe_memory(characters.data(), characters.size());
}

pair_targets pair_targets_for(int n) {
  // std::nearbyint rounds in the current rounding mode, which is
  // round-half-to-even by default; std::round would send 4.5 to 5.
  return {static_cast<int>(std::nearbyint(0.3 * n)),
          static_cast<int>(std::nearbyint(0.2 * n))};
}

class_counts class_counts_for(int n) {
  const auto [part1, part2] = pair_targets_for(n);
  class_counts counts{part1, part1, part2, part2};
  // For an odd n the pairs make n - 1 or n + 1 characters. The character
  // short (or over) goes to (or comes from) the class pair that rounding
  // left furthest below (or above) its share: 3/10 of n for each letter
  // class, 2/10 for digits and for punctuation. Lowercase stands for the
  // letters, punctuation (the largest pool) for the rest. In tenths of a
  // character the two shortfalls are 3n - 10 part1 and 2n - 10 part2; they
  // add up to 5 or -5 and are never equal, so the choice is always clear.
  const int letters_short = 3 * n - 10 * part1;
  const int symbols_short = 2 * n - 10 * part2;
  const int pairs_length = 2 * (part1 + part2);
  if (pairs_length < n) {
    (letters_short > symbols_short ? counts.lowercase : counts.punctuation) +=
        1;
  } else if (pairs_length > n) {
    (letters_short < symbols_short ? counts.lowercase : counts.punctuation) -=
        1;
  }
  return counts;
}

password_text compose_password(int n) {
  return compose_password(n, run_generator());
}

}  // namespace passmint
