// SPDX-License-Identifier: ISC
#include "composition/classes.h"

#include "text/views.h"

namespace passmint {
namespace {

// A non-negative number of tenths rounded to the nearest whole number, a
// tie going to the even neighbour. 0.3 n and 0.2 n are whole numbers of
// tenths, so in integers they round exactly as the products would.
int round_tenths_half_to_even(int tenths) {
  constexpr int tenths_per_unit = 10;
  constexpr int half = 5;
  int whole = tenths / tenths_per_unit;
  const int rest = tenths % tenths_per_unit;
  if (rest > half || (rest == half && whole % 2 != 0)) {
    ++whole;
  }
  return whole;
}

}  // namespace

class_counts class_counts_for(int n) {
  // The lowercase/uppercase pair target and the digit/punctuation pair
  // target: 0.3 n and 0.2 n, rounded half to even (half up would send 4.5,
  // n = 15, to 5).
  const int part1 = round_tenths_half_to_even(3 * n);
  const int part2 = round_tenths_half_to_even(2 * n);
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

int taken_from(const class_counts& counts, character_class c) {
  switch (c) {
    case character_class::lowercase:
      return counts.lowercase;
    case character_class::uppercase:
      return counts.uppercase;
    case character_class::digit:
      return counts.digits;
    case character_class::punctuation:
      return counts.punctuation;
  }
  return 0;
}

std::string_view pool_of(const character_pools& pools, character_class c) {
  const auto index = static_cast<std::size_t>(c);
  return part_of(
      {pools.characters.data(), pools.characters.size()}, pools.starts[index],
      static_cast<std::size_t>(pools.starts[index + 1] - pools.starts[index]));
}

bool pools_suffice(const character_pools& pools, int n,
                   character_class& short_of) {
  const class_counts counts = class_counts_for(n);
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto each = static_cast<character_class>(c);
    if (pool_of(pools, each).size() <
        static_cast<std::size_t>(taken_from(counts, each))) {
      short_of = each;
      return false;
    }
  }
  return true;
}

}  // namespace passmint
