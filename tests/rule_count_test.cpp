// SPDX-License-Identifier: ISC
#include "composition/rule_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "composition/rule_text.h"
#include "rule_reference.h"

namespace passmint {
namespace {

// The count as a number, which the tests' rules keep below 2^64.
std::uint64_t small_count(const wide_count& count) {
  for (std::size_t i = 1; i < wide_limbs; ++i) {
    EXPECT_EQ(count.limbs[i], 0U);
  }
  return count.limbs[0];
}

rule_shape shape_for(std::string_view text, bool letter_first) {
  parsed_rule rule;
  EXPECT_EQ(parse_rule(text, rule).view(), "") << text;
  rule.letter_first = letter_first;
  rule_shape shape;
  EXPECT_EQ(shape_of(rule, shape).view(), "") << text;
  return shape;
}

// Every length of small pools, counted against every string of distinct
// characters that the tests' own reading lets through: nested and
// overlapping required sets, a letter first, sequence limits of 1 to 3.
TEST(CountFitting, MatchesEveryStringOfSmallPools) {
  const std::vector<std::string> rules = {
      "allowed: [ab12xy]; required: [ab]; required: [12]",
      "allowed: [abcd12!]; required: [abcd]; required: [ab]; required: [!]",
      "allowed: [abcXY12]; required: [abX]; required: [bc1]; required: [X2]",
      "allowed: [abcdefg1]; max-sequential: 1",
      "allowed: [abcdeXYZ]; max-sequential: 2",
      "allowed: [0123456!]; max-consecutive: 3",
      "allowed: [abcdAB01]; required: [aA]; required: [d0]; max-sequential: 1",
      "allowed: [-abcdeB]; required: [-]; required: [e]; max-sequential: 2",
  };
  for (const std::string& text : rules) {
    const std::optional<reference_rule> reference = read_reference_rule(text);
    ASSERT_TRUE(reference) << text;
    for (const bool letter_first : {false, true}) {
      const rule_shape shape = shape_for(text, letter_first);
      for (std::size_t n = 4; n <= reference->allowed.size() && n <= 7; ++n) {
        std::uint64_t fitting = 0;
        for_each_arrangement(
            reference->allowed, n, [&](const std::string& password) {
              fitting +=
                  reference_flaw(*reference, password, letter_first).empty()
                      ? 1U
                      : 0U;
            });
        EXPECT_EQ(small_count(count_fitting(shape, static_cast<int>(n))),
                  fitting)
            << text << (letter_first ? ", a letter first" : "") << ", n " << n;
      }
    }
  }
}

TEST(CountFitting, GivesKnownCounts) {
  // The design's example: 120 - 24 - 24 + 0.
  EXPECT_EQ(
      small_count(count_fitting(
          shape_for("allowed: [ab12xy]; required: [ab]; required: [12]", false),
          3)),
      72U);
  // Orders of 0 to 9 with no neighbours one apart (Hertzsprung's problem),
  // in which every digit steps by one to at most two others.
  EXPECT_EQ(small_count(count_fitting(
                shape_for("allowed: digit; max-sequential: 1", false), 10)),
            479306U);
  // No letter at all to put first.
  EXPECT_EQ(small_count(count_fitting(shape_for("allowed: digit", true), 6)),
            0U);
  // A limit no string reaches changes nothing: 10! / 4!.
  EXPECT_EQ(small_count(count_fitting(
                shape_for("allowed: digit; max-sequential: 6", false), 6)),
            151200U);
}

TEST(WideCount, GivesBitsFromTheTopOfTheCount) {
  wide_count count = wide_of(1);
  EXPECT_EQ(log2_of_count(count), 0.0);
  count = wide_of(3);
  EXPECT_NEAR(log2_of_count(count), 1.584962500721156, 1e-12);
  // 3 * 2^301, whose top 64 bits are 3 * 2^62; less 1, then 1 again.
  for (int i = 0; i < 300; ++i) {
    multiply_by(count, 2);
  }
  add_to(count, count);
  const wide_count twice = count;
  subtract_from(count, wide_of(1));
  EXPECT_EQ(bit_length(count), 303U);
  EXPECT_EQ(top_bits(count), (std::uint64_t{3} << 62U) - 1U);
  add_to(count, wide_of(1));
  EXPECT_EQ(count, twice);
  EXPECT_EQ(top_bits(count), std::uint64_t{3} << 62U);
  EXPECT_NEAR(log2_of_count(count), 301 + 1.584962500721156, 1e-12);
  EXPECT_NEAR(ratio_of(wide_of(1), count), 0.0, 1e-90);
  EXPECT_NEAR(ratio_of(count, count), 1.0, 1e-15);
}

}  // namespace
}  // namespace passmint
