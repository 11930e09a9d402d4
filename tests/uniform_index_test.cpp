// SPDX-License-Identifier: ISC
// Exhaustive checks of uniform_index and of batches of indices drawn from
// one word: over every word a small generator can yield, each index (each
// combination of a batch's indices) gets exactly the same number of words;
// and a generator stuck at its maximum still gets an answer. Lemire's method
// works the same on words of 8, 16 or 32 bits, so the small generators stand
// for the keystream generator's 32-bit words.

#include "composition/uniform_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace passmint {
namespace {

// Draws one index past this many words mean the draw would never end.
constexpr int most_words = 1000;

// Yields `first`, then its maximum forever. The maximum is always accepted,
// so one draw uses one word exactly when it accepted `first`.
template <typename Word, Word lowest, Word highest>
struct scripted_generator {
  using result_type = Word;
  Word first;
  int words = 0;

  static constexpr result_type min() { return lowest; }
  static constexpr result_type max() { return highest; }
  result_type operator()() {
    if (++words > most_words) {
      throw std::runtime_error("the draw does not end");
    }
    return words == 1 ? first : highest;
  }
};

// Starts one draw at each word of G's range: `draw` makes one of
// `outcomes` (an index, or a batch's indices as one number) with the
// generator. The accepted words must split evenly over the outcomes, with
// fewer than `outcomes` words rejected.
template <typename G, typename Draw>
void expect_every_outcome_equally_often(std::uint64_t outcomes, Draw draw) {
  const std::uint64_t span = generator_span<G>();
  std::vector<std::uint64_t> hits(outcomes);
  std::uint64_t rejected = 0;
  for (std::uint64_t offset = 0; offset < span; ++offset) {
    G generator{static_cast<typename G::result_type>(G::min() + offset)};
    const std::uint64_t outcome = draw(generator);
    ASSERT_LT(outcome, outcomes);
    if (generator.words == 1) {
      ++hits[outcome];
    } else {
      ++rejected;
    }
  }
  EXPECT_EQ(rejected, span % outcomes) << outcomes << " outcomes";
  for (std::uint64_t outcome = 0; outcome < outcomes; ++outcome) {
    EXPECT_EQ(hits[outcome], span / outcomes)
        << outcomes << " outcomes, outcome " << outcome;
  }
}

// One index below each upper bound.
template <typename G>
void expect_every_index_equally_often(
    const std::vector<std::uint32_t>& uppers) {
  for (const std::uint32_t upper : uppers) {
    expect_every_outcome_equally_often<G>(upper, [upper](G& generator) {
      return uniform_index(generator, upper);
    });
  }
}

using byte_generator = scripted_generator<std::uint8_t, 0, 255>;
using offset_power_generator = scripted_generator<std::uint16_t, 16, 271>;
using wide_generator = scripted_generator<std::uint16_t, 0, 65535>;
using word_generator =
    scripted_generator<std::uint32_t, 0,
                       std::numeric_limits<std::uint32_t>::max()>;

TEST(UniformIndex, EveryIndexGetsAsManyWords) {
  expect_every_index_equally_often<byte_generator>(
      {1, 2, 3, 7, 10, 26, 32, 50, 94, 100, 255, 256});
  expect_every_index_equally_often<offset_power_generator>({1, 3, 26, 94, 256});
  expect_every_index_equally_often<wide_generator>(
      {3, 10, 26, 94, 1000, 65535});
}

// Each list of upper bounds drawn as a batch from one word: every
// combination of its indices must get as many accepted words.
template <typename G>
void expect_every_batch_equally_often(
    const std::vector<std::vector<std::uint32_t>>& batches) {
  constexpr int bits = word_bits<G>();
  for (const std::vector<std::uint32_t>& bounds : batches) {
    std::uint64_t product = 1;
    for (const std::uint32_t bound : bounds) {
      product *= bound;
    }
    expect_every_outcome_equally_often<G>(
        product, [&bounds, product](G& generator) {
          std::uint64_t word = draw_batch(generator, batch_of<bits>(product));
          // The indices as one number in the mixed radix of the bounds.
          std::uint64_t combination = 0;
          for (const std::uint32_t bound : bounds) {
            const std::uint64_t index = take_index<bits>(word, bound);
            EXPECT_LT(index, bound);
            combination = combination * bound + index;
          }
          return combination;
        });
  }
}

TEST(IndexBatch, EveryCombinationGetsAsManyWords) {
  // A pick and a place for each of a few characters, as a password draws
  // them, and the extremes: one bound, bounds of 1, a product of the whole
  // range.
  expect_every_batch_equally_often<byte_generator>({{26, 1, 9},
                                                    {10, 3, 7},
                                                    {94},
                                                    {1, 1, 5},
                                                    {2, 2, 2, 2, 2, 2, 2, 2},
                                                    {255},
                                                    {3, 85}});
  expect_every_batch_equally_often<offset_power_generator>(
      {{26, 1, 9}, {32, 8}});
  expect_every_batch_equally_often<wide_generator>(
      {{26, 1, 25, 2, 24}, {32, 11, 31, 6}, {7776}, {65535}});
}

// Yields the two halves of `first`, a word of twice Word's bits, the low
// one first, then its maximum forever: one draw of a double word uses two
// words exactly when it accepted `first`.
template <typename Word>
struct scripted_pair_generator {
  using result_type = Word;
  std::uint64_t first;
  int words = 0;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<Word>::max();
  }
  result_type operator()() {
    if (++words > most_words) {
      throw std::runtime_error("the draw does not end");
    }
    constexpr int bits = std::numeric_limits<Word>::digits;
    if (words > 2) {
      return max();
    }
    return static_cast<Word>(words == 1 ? first : first >> bits);
  }
};

// As expect_every_batch_equally_often, for batches drawn from two words of
// G side by side, over every pair of words.
template <typename Word>
void expect_every_double_batch_equally_often(
    const std::vector<std::vector<std::uint32_t>>& batches) {
  using G = scripted_pair_generator<Word>;
  constexpr int bits = 2 * word_bits<G>();
  constexpr std::uint64_t span = std::uint64_t{1} << bits;
  for (const std::vector<std::uint32_t>& bounds : batches) {
    std::uint64_t product = 1;
    for (const std::uint32_t bound : bounds) {
      product *= bound;
    }
    std::vector<std::uint64_t> hits(product);
    std::uint64_t rejected = 0;
    for (std::uint64_t first = 0; first < span; ++first) {
      G generator{first};
      std::uint64_t word =
          draw_double_batch(generator, batch_of<bits>(product));
      std::uint64_t combination = 0;
      for (const std::uint32_t bound : bounds) {
        const std::uint64_t index = take_index<bits>(word, bound);
        ASSERT_LT(index, bound);
        combination = combination * bound + index;
      }
      if (generator.words == 2) {
        ++hits[combination];
      } else {
        ++rejected;
      }
    }
    EXPECT_EQ(rejected, span % product) << product << " outcomes";
    for (std::uint64_t outcome = 0; outcome < product; ++outcome) {
      EXPECT_EQ(hits[outcome], span / product)
          << product << " outcomes, outcome " << outcome;
    }
  }
}

TEST(IndexBatch, EveryCombinationOfTwoWordsGetsAsManyPairs) {
  // Bounds whose products need more than one byte, and the extremes.
  expect_every_double_batch_equally_often<std::uint8_t>(
      {{26, 1, 25, 2, 24}, {32, 11, 31}, {7776}, {65535}, {65536}, {1}});
}

// Words of 64 bits are split by one multiplication (in assembly on
// x86-64): every digit and every rest as the whole product gives them.
TEST(IndexBatch, SixtyFourBitDigitsAreTheWholeProducts) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  for (const std::uint64_t start :
       {std::uint64_t{0}, std::uint64_t{1}, most, most / 3,
        std::uint64_t{0x9E3779B97F4A7C15}}) {
    for (const std::uint64_t upper :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{26},
          std::uint64_t{1} << 32U, std::uint64_t{1} << 60U, most}) {
      std::uint64_t word = start;
      const wide_product product = wide_product{start} * upper;
      EXPECT_EQ(take_index<64>(word, upper),
                static_cast<std::uint64_t>(product >> 64U))
          << start << " * " << upper;
      EXPECT_EQ(word, static_cast<std::uint64_t>(product))
          << start << " * " << upper;
    }
  }
}

template <typename G>
void expect_stuck_generator_answers(const std::vector<std::uint32_t>& uppers) {
  for (const std::uint32_t upper : uppers) {
    G generator{G::max()};
    EXPECT_LT(uniform_index(generator, upper), upper) << "upper " << upper;
    EXPECT_EQ(generator.words, 1) << "upper " << upper;
  }
}

TEST(UniformIndex, GeneratorStuckAtItsMaximumStillEnds) {
  expect_stuck_generator_answers<byte_generator>({1, 3, 26, 94, 255, 256});
  expect_stuck_generator_answers<word_generator>(
      {1, 3, 26, 94, 1000003, std::numeric_limits<std::uint32_t>::max()});
  for (const std::uint64_t product : {3U, 255U, 1U << 28U, 4294967291U}) {
    word_generator generator{word_generator::max()};
    draw_batch(generator, batch_of<32>(product));
    EXPECT_EQ(generator.words, 1) << "product " << product;
  }
  for (const std::uint64_t product :
       {std::uint64_t{3}, std::uint64_t{1} << 60U, ~std::uint64_t{0} - 58}) {
    word_generator generator{word_generator::max()};
    draw_double_batch(generator, batch_of<64>(product));
    EXPECT_EQ(generator.words, 2) << "product " << product;
  }
}

}  // namespace
}  // namespace passmint
