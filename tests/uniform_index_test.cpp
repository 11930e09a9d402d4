// SPDX-License-Identifier: ISC
// Exhaustive checks of uniform_index: over every word a small generator can
// yield, each index gets exactly the same number of words; and a generator
// stuck at its maximum still gets an answer. Lemire's method works the same
// on words of 8, 16 or 32 bits, so the small generators stand for the
// keystream generator's 32-bit words.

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

// Starts one draw at each word of G's range, for each upper bound: the
// accepted words must split evenly over the indices, with fewer than
// `upper` words rejected.
template <typename G>
void expect_every_index_equally_often(
    const std::vector<std::uint32_t>& uppers) {
  const std::uint64_t span = generator_span<G>();
  for (const std::uint32_t upper : uppers) {
    std::vector<std::uint64_t> hits(upper);
    std::uint64_t rejected = 0;
    for (std::uint64_t offset = 0; offset < span; ++offset) {
      G generator{static_cast<typename G::result_type>(G::min() + offset)};
      const std::uint32_t index = uniform_index(generator, upper);
      ASSERT_LT(index, upper);
      if (generator.words == 1) {
        ++hits[index];
      } else {
        ++rejected;
      }
    }
    EXPECT_EQ(rejected, span % upper) << "upper " << upper;
    for (std::uint32_t index = 0; index < upper; ++index) {
      EXPECT_EQ(hits[index], span / upper)
          << "upper " << upper << ", index " << index;
    }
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
}

}  // namespace
}  // namespace passmint
