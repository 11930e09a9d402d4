// SPDX-License-Identifier: ISC
#include "composition/password.h"

#include <sodium.h>

namespace passmint {
namespace {

// Rounds a non-negative double to the nearest whole number, a tie going to
// the even neighbour: what nearbyint does in the default rounding mode,
// done here so that the program needs nothing of libm, one shared library
// less to load at every start of a dynamically linked build. Below 2^31
// the whole part converts exactly and the fraction is exact too, so the
// comparisons see the product itself.
int round_half_to_even(double value) {
  constexpr double half = 0.5;
  int whole = static_cast<int>(value);  // truncation: the floor, as value >= 0
  const double fraction = value - static_cast<double>(whole);
  if (fraction > half || (fraction == half && whole % 2 != 0)) {
    ++whole;
  }
  return whole;
}

}  // namespace

void wipe_memory(void* data, std::size_t size) { sodium_memzero(data, size); }

password_text::password_text(password_text&& other) noexcept
    : characters(other.characters), length(other.length) {}

password_text::~password_text() {
  wipe_memory(characters.data(), characters.size());
}

pair_targets pair_targets_for(int n) {
  // Half to even: std::round would send 4.5 (n = 15) to 5.
  return {round_half_to_even(0.3 * n), round_half_to_even(0.2 * n)};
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

}  // namespace passmint
