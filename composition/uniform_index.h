// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
#define PASSMINT_COMPOSITION_UNIFORM_INDEX_H_

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

namespace passmint {

// Number of distinct values a generator of type G yields, or 0 when that
// number is 2^64 and does not fit the type.
template <std::uniform_random_bit_generator G>
constexpr std::uint64_t generator_span() {
  return static_cast<std::uint64_t>(G::max() - G::min()) + 1U;
}

// A uniformly distributed index in [0, upper), for 1 <= upper <= 2^32 and
// upper no larger than the number of values G yields.
template <std::uniform_random_bit_generator G>
std::uint32_t uniform_index(G& generator, std::uint32_t upper) {
  constexpr std::uint64_t span = generator_span<G>();
  if constexpr (span == 0 || std::has_single_bit(span)) {
    // Lemire's multiply-and-shift on a word of `bits` uniform bits: the high
    // part of word * upper is the index. Words whose low part falls below
    // 2^bits mod upper are rejected, which leaves exactly floor(2^bits /
    // upper) words for every index: no modulo bias, and the division runs
    // only in the rare case where a rejection is possible at all. A
    // generator stuck at its maximum still ends the loop, since the maximum
    // word is never rejected.
    constexpr int bits = span == 0 || span > (std::uint64_t{1} << 32U)
                             ? 32
                             : std::countr_zero(span);
    constexpr std::uint64_t word_mask = (std::uint64_t{1} << bits) - 1U;
    auto draw = [&generator] {
      return (static_cast<std::uint64_t>(generator() - G::min())) & word_mask;
    };
    std::uint64_t product = draw() * upper;
    std::uint64_t low = product & word_mask;
    if (low < upper) {
      const std::uint64_t threshold = (word_mask + 1U - upper) % upper;
      while (low < threshold) {
        product = draw() * upper;
        low = product & word_mask;
      }
    }
    return static_cast<std::uint32_t>(product >> bits);
  } else {
    // Generators whose range is not a power of two: reject the lowest
    // (span mod upper) values, so the rest splits into whole runs of
    // `upper` and the remainder is uniform. Rejecting at the low end keeps
    // a generator stuck at its maximum from looping forever.
    const std::uint64_t threshold = span % upper;
    std::uint64_t value = static_cast<std::uint64_t>(generator() - G::min());
    while (value < threshold) {
      value = static_cast<std::uint64_t>(generator() - G::min());
    }
    return static_cast<std::uint32_t>(value % upper);
  }
}

// Puts the elements of [first, first + count) in a uniformly random order
// (Fisher-Yates, each swap partner drawn without bias).
template <std::uniform_random_bit_generator G, typename T>
void shuffle_in_place(T* first, std::uint32_t count, G& generator) {
  for (std::uint32_t last = count; last > 1; --last) {
    const std::uint32_t partner = uniform_index(generator, last);
    T held = first[last - 1];
    first[last - 1] = first[partner];
    first[partner] = held;
  }
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
