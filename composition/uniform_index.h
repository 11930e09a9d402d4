// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
#define PASSMINT_COMPOSITION_UNIFORM_INDEX_H_

#include <bit>
#include <cstdint>
#include <random>
#include <utility>

namespace passmint {

// Number of distinct values a generator of type G yields; 0 when that is
// 2^64, which does not fit the type.
template <std::uniform_random_bit_generator G>
constexpr std::uint64_t generator_span() {
  return static_cast<std::uint64_t>(G::max() - G::min()) + 1U;
}

// A uniformly distributed index in [0, upper), for 1 <= upper <= the number
// of values G yields. G's words must be uniform over a power-of-two range of
// at most 32 bits, as the keystream generator's are.
template <std::uniform_random_bit_generator G>
std::uint32_t uniform_index(G& generator, std::uint32_t upper) {
  constexpr std::uint64_t span = generator_span<G>();
  static_assert(std::has_single_bit(span) && span <= std::uint64_t{1} << 32U,
                "uniform_index takes words of a power-of-two range of at "
                "most 32 bits");
  constexpr int bits = std::countr_zero(span);
  constexpr std::uint64_t word_mask = span - 1U;
  // Lemire's multiply-and-shift: the high part of word * upper is the
  // index. Words whose low part falls below 2^bits mod upper are rejected,
  // which leaves exactly floor(2^bits / upper) words for every index: no
  // modulo bias, and the division runs only in the rare case where a
  // rejection is possible at all. A generator stuck at its maximum still
  // ends the loop, since the maximum word is never rejected.
  auto draw = [&generator, upper] {
    return static_cast<std::uint64_t>(generator() - G::min()) * upper;
  };
  std::uint64_t product = draw();
  if ((product & word_mask) < upper) {
    const std::uint64_t threshold = (span - upper) % upper;
    while ((product & word_mask) < threshold) {
      product = draw();
    }
  }
  return static_cast<std::uint32_t>(product >> bits);
}

// Moves a uniformly random choice of `steps` of the `count` elements at
// `first`, in uniformly random order, to the front: the first `steps` steps
// of a Fisher-Yates shuffle, each partner drawn without bias. With `steps`
// at least count - 1 the whole range is shuffled.
template <std::uniform_random_bit_generator G, typename T>
void shuffle_front(T* first, std::uint32_t count, std::uint32_t steps,
                   G& generator) {
  for (std::uint32_t i = 0; i < steps && i + 1 < count; ++i) {
    const std::uint32_t partner = i + uniform_index(generator, count - i);
    std::swap(first[i], first[partner]);
  }
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
