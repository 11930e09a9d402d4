// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
#define PASSMINT_COMPOSITION_UNIFORM_INDEX_H_

#include <bit>
#include <cstdint>
#include <random>

namespace passmint {

// Number of distinct values a generator of type G yields; 0 when that is
// 2^64, which does not fit the type.
template <std::uniform_random_bit_generator G>
constexpr std::uint64_t generator_span() {
  return static_cast<std::uint64_t>(G::max() - G::min()) + 1U;
}

// How many bits a word of G holds, for G whose words are uniform over a
// power-of-two range of at most 32 bits, as the keystream generator's are.
template <std::uniform_random_bit_generator G>
constexpr int word_bits() {
  constexpr std::uint64_t span = generator_span<G>();
  static_assert(std::has_single_bit(span) && span <= std::uint64_t{1} << 32U,
                "indices are drawn from words of a power-of-two range of at "
                "most 32 bits");
  return std::countr_zero(span);
}

// A uniformly distributed index in [0, upper), for 1 <= upper <= the number
// of values G yields: with the keystream generator's 32-bit words, any
// upper bound a std::uint32_t holds, so one word draws a passphrase's word
// (one of 7,776) or an index into a list of millions as exactly as a
// password's character.
template <std::uniform_random_bit_generator G>
std::uint32_t uniform_index(G& generator, std::uint32_t upper) {
  constexpr int bits = word_bits<G>();
  constexpr std::uint64_t span = generator_span<G>();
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
    // span - upper < 2^32: the faster, 32-bit division.
    const std::uint32_t threshold =
        static_cast<std::uint32_t>(span - upper) % upper;
    while ((product & word_mask) < threshold) {
      product = draw();
    }
  }
  return static_cast<std::uint32_t>(product >> bits);
}

// Several indices from one word. A batch's upper bounds b1, ..., bk
// multiply to P, no more than the words' range; its word is drawn as
// uniform_index() draws an index below P, rejected by the same rule, and
// take_index() splits it into the indices one at a time: the high part of
// word * b1 is the first, the low part what the next is taken from, and so
// on. Then word * P's high part, the index below P that uniform_index()
// would give, is the number whose digits in the mixed radix of b1, ..., bk
// are these indices, so they are uniform and independent, each exactly as
// if drawn alone: k indices for one word and one test. The word may be a
// generator's or two side by side (draw_double_batch), which make a
// uniform word of twice the bits: the same holds for words of up to 64
// bits.
struct index_batch {
  std::uint64_t product;    // of the batch's upper bounds
  std::uint64_t threshold;  // words whose low part of word * product is
                            // below it are rejected: 2^bits mod product
};

// The product of two 64-bit numbers, whole: its high half is what
// take_index() gives, its low half what it leaves.
__extension__ using wide_product = unsigned __int128;

// The batch of upper bounds whose product is `product`, from 1 to 2^bits
// and below 2^64, for words of `bits` bits, at most 64.
template <int bits>
constexpr index_batch batch_of(std::uint64_t product) {
  static_assert(bits > 0 && bits <= 64);
  if constexpr (bits == 64) {
    // 2^64 mod product, in 64-bit arithmetic: (2^64 - product) mod product.
    return {product, (std::uint64_t{0} - product) % product};
  } else {
    return {product, (std::uint64_t{1} << bits) % product};
  }
}

// A word for the indices of `batch`, which batch_of<word_bits<G>()>() made,
// drawn again while rejected. A generator stuck at its maximum still ends
// the loop, since the maximum word is never rejected.
template <std::uniform_random_bit_generator G>
std::uint64_t draw_batch(G& generator, const index_batch& batch) {
  constexpr std::uint64_t word_mask = generator_span<G>() - 1U;
  for (;;) {
    const auto word = static_cast<std::uint64_t>(generator() - G::min());
    if (((word * batch.product) & word_mask) >= batch.threshold) {
      return word;
    }
  }
}

// A word of twice G's bits for the indices of `batch`, which
// batch_of<2 * word_bits<G>()>() made: two words of G, the first the low
// half, drawn again while rejected, and ended by a generator stuck at its
// maximum as draw_batch() is. A generator that hands out two words at once
// (draw_two) is asked so.
template <std::uniform_random_bit_generator G>
std::uint64_t draw_double_batch(G& generator, const index_batch& batch) {
  constexpr int bits = word_bits<G>();
  constexpr int double_bits = 2 * bits;
  static_assert(double_bits <= 64);
  constexpr std::uint64_t word_mask =
      double_bits == 64 ? ~std::uint64_t{0}
                        : (std::uint64_t{1} << (double_bits % 64)) - 1U;
  for (;;) {
    std::uint64_t word = 0;
    if constexpr (requires { generator.draw_two(); }) {
      static_assert(G::min() == 0 && bits == 32);
      word = generator.draw_two();
    } else {
      const auto low = static_cast<std::uint64_t>(generator() - G::min());
      const auto high = static_cast<std::uint64_t>(generator() - G::min());
      word = high << bits | low;
    }
    if ((static_cast<std::uint64_t>(wide_product{word} * batch.product) &
         word_mask) >= batch.threshold) {
      return word;
    }
  }
}

// The next index below `upper` of a batch whose word, of `bits` bits, is
// `word`; leaves in `word` what the later ones are taken from.
template <int bits>
std::uint64_t take_index(std::uint64_t& word, std::uint64_t upper) {
  static_assert(bits > 0 && bits <= 64);
#if defined(__GNUC__) && defined(__x86_64__)
  if constexpr (bits == 64) {
    // One mul leaves word * upper in rdx:rax, the index and the rest. GCC,
    // left to the 128-bit product, moves the word out of rax and back
    // around every multiplication of a password's loop.
    std::uint64_t index = 0;
    asm("mulq %2" : "+a"(word), "=d"(index) : "rm"(upper) : "cc");
    return index;
  }
#endif
  const wide_product product = wide_product{word} * upper;
  if constexpr (bits == 64) {
    word = static_cast<std::uint64_t>(product);
  } else {
    word =
        static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << bits) - 1U);
  }
  return static_cast<std::uint64_t>(product >> bits);
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_UNIFORM_INDEX_H_
