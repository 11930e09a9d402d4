// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "composition/password.h"
#include "test_support.h"

namespace passmint {
namespace {

// The pair targets, 0.3 n and 0.2 n rounded, show in the uppercase and digit
// counts: an odd length adjusts only lowercase or punctuation.
TEST(Targets, RoundHalfToEvenForEveryLength) {
  // Ties (n = 15, 25, 35, 45 give 4.5, 7.5, 10.5, 13.5) go to the even
  // neighbour; everything else rounds to nearest.
  const struct {
    // part1 is the uppercase target, 0.3 n, and part2 the digit target, 0.2 n. Of the ties, 15
    // rounds down from 4.5 to 4 while 25 rounds up from 7.5 to 8, so neither plain rounding up nor
    // rounding down would pass.
    int n, part1, part2;
  } rows[] = {{6, 2, 1},    {7, 2, 1},    {9, 3, 2},   {10, 3, 2},  {12, 4, 2},
              {15, 4, 3},   {20, 6, 4},   {25, 8, 5},  {35, 10, 7}, {45, 14, 9},
              {48, 14, 10}, {49, 15, 10}, {50, 15, 10}};
  for (const auto& row : rows) {
    const class_counts counts = class_counts_for(row.n);
    EXPECT_EQ(counts.uppercase, row.part1) << "n = " << row.n;
    EXPECT_EQ(counts.digits, row.part2) << "n = " << row.n;
  }
  for (int n = min_length; n <= max_length; ++n) {
    const class_counts counts = class_counts_for(n);
    const struct { int part1, part2; } targets{counts.uppercase, counts.digits};
    const double exact1 = 0.3 * n;
    const double exact2 = 0.2 * n;
    // At a tie both neighbours lie exactly 0.5 away and would pass this bound, so the parity check
    // below decides between them.
    EXPECT_LE(std::abs(targets.part1 - exact1), 0.5) << "n = " << n;
    EXPECT_LE(std::abs(targets.part2 - exact2), 0.5) << "n = " << n;
    // Comparing doubles for equality works here because 0.3 * n comes out as exactly 4.5, 7.5,
    // 10.5 and 13.5 at the ties. The digit target needs no such check: a fifth of a whole number
    // never ends in one half.
    if (std::abs(targets.part1 - exact1) == 0.5) {
      EXPECT_EQ(targets.part1 % 2, 0) << "tie at n = " << n;
    }
    // The same as the C library's rounding in its default mode.
    EXPECT_EQ(targets.part1, static_cast<int>(std::nearbyint(exact1)));
    EXPECT_EQ(targets.part2, static_cast<int>(std::nearbyint(exact2)));
  }
}

// Doubling the two rounded targets can miss an odd length by one. For n = 7 they give 2 + 2 + 1 +
// 1 = 6; punctuation is 0.4 below its share of 1.4 and lowercase only 0.1 below 2.1, so
// punctuation gets the extra character. For n = 9 they give 10, and lowercase, 0.3 above its
// share, loses one.
TEST(ClassCounts, OddLengthsAdjustTheClassFurthestFromItsShare) {
  const struct {
    int n;
    class_counts counts;
  } rows[] = {
      {6, {2, 2, 1, 1}},      {7, {2, 2, 1, 2}},    {9, {2, 3, 2, 2}},
      {11, {4, 3, 2, 2}},     {12, {4, 4, 2, 2}},   {15, {5, 4, 3, 3}},
      {25, {7, 8, 5, 5}},     {35, {11, 10, 7, 7}}, {49, {14, 15, 10, 10}},
      {50, {15, 15, 10, 10}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(class_counts_for(row.n), row.counts) << "n = " << row.n;
  }
  for (int n = min_length; n <= max_length; ++n) {
    const class_counts counts = class_counts_for(n);
    EXPECT_EQ(counts.lowercase + counts.uppercase + counts.digits +
                  counts.punctuation,
              n);
    EXPECT_GE(counts.lowercase, 1);
    EXPECT_GE(counts.uppercase, 1);
    EXPECT_GE(counts.digits, 1);
    EXPECT_GE(counts.punctuation, 1);
    // A password repeats no character, so a class can give no more than its alphabet holds: 26
    // letters of either case, 10 digits, 32 ASCII punctuation marks.
    EXPECT_LE(counts.lowercase, 26);
    EXPECT_LE(counts.uppercase, 26);
    EXPECT_LE(counts.digits, 10);
    EXPECT_LE(counts.punctuation, 32);
  }
}

TEST(Pools, LeaveOutWhatIsExcludedAndNothingElse) {
  // The first argument lists the punctuation allowed, the second what to leave out of every pool.
  // The double quote and the space are in no pool to begin with, so excluding them must change
  // nothing.
  const character_pools pools = make_pools("!#$%", "aZ5#\" ");
  EXPECT_EQ(pool_of(pools, character_class::lowercase),
            "bcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(pool_of(pools, character_class::uppercase),
            "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(pool_of(pools, character_class::digit), "012346789");
  EXPECT_EQ(pool_of(pools, character_class::punctuation), "!$%");
  // The third argument drops look-alikes: of the punctuation, the apostrophe, the backquote and
  // the vertical bar go.
  const character_pools similar = make_pools(punctuation_marks, "", true);
  EXPECT_EQ(pool_of(similar, character_class::digit), decimal_digits);
  EXPECT_EQ(pool_of(similar, character_class::punctuation),
            "!\"#$%&()*+,-./:;<=>?@[\\]^_{}~");
}

// The look-alikes are chosen so that every length still has the
// characters it takes; the digits, which run out first, all stay.
TEST(Pools, WithoutLookAlikesSufficeForEveryLength) {
  const character_pools pools = make_pools(punctuation_marks, "", true);
  for (int n = min_length; n <= max_length; ++n) {
    character_class short_of{};
    EXPECT_TRUE(pools_suffice(pools, n, short_of)) << n;
  }
  character_class short_of{};
  // Length 48 takes ten digits, 9.6 rounded, and only nine remain without the 9. The other classes
  // have plenty, so short_of must name the digits.
  EXPECT_FALSE(pools_suffice(make_pools(punctuation_marks, "9"), 48, short_of));
  EXPECT_EQ(short_of, character_class::digit);
}

TEST(ComposePassword, KeepsToItsPoolsAndPutsALetterFirst) {
  keystream_generator generator{numbered_key(21)};
  // Enough of every class for every length, the digits all there.
  const password_rules rules{make_pools(punctuation_marks, "aZ\"$", true),
                             true};
  for (int n = min_length; n <= max_length; ++n) {
    for (int round = 0; round < 20; ++round) {
      const password_text password = compose_password(n, generator, rules);
      const std::string_view text = password.view();
      // The size must be asserted before front() is called below, which is undefined on an empty
      // view.
      ASSERT_EQ(text.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(password_flaw(text), "") << text;
      EXPECT_TRUE(class_of(text.front()) == char_class::lowercase ||
                  class_of(text.front()) == char_class::uppercase)
          << text;
      // The set joins the characters excluded by hand (a, Z, the double quote and the dollar sign)
      // with the look-alikes (I, l, O, the apostrophe, the backquote and the bar).
      EXPECT_EQ(text.find_first_of("aZIlO'`|\"$"), std::string_view::npos)
          << text;
    }
  }
}

TEST(ComposePassword, IsSoundForEveryLength) {
  // A fixed key makes a failing round come up again on the next run.
  keystream_generator generator{numbered_key(2026)};
  for (int n = min_length; n <= max_length; ++n) {
    for (int round = 0; round < 200; ++round) {
      const password_text password = compose_password(n, generator);
      const std::string_view text = password.view();
      ASSERT_EQ(text.size(), static_cast<std::size_t>(n));
      ASSERT_EQ(password_flaw(text), "") << text;
    }
  }
}

// Length 50 takes 0.2 * 50 = 10 digits, and as none repeats, each of the ten must appear.
TEST(ComposePassword, FiftyCharactersUseEveryDigit) {
  std::mt19937 generator(7);  // any uniform bit generator serves
  const password_text password = compose_password(max_length, generator);
  for (const char digit : decimal_digits) {
    EXPECT_NE(password.view().find(digit), std::string_view::npos) << digit;
  }
}

TEST(ComposePassword, CallsContinueTheGeneratorsStream) {
  keystream_generator generator{numbered_key(1)};
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    // The set copies the characters into its own string before the temporary password is destroyed
    // at the end of the statement. Were the generator's position not carried from call to call,
    // the set would stay at one entry.
    seen.emplace(compose_password(12, generator).view());
  }
  EXPECT_EQ(seen.size(), 1000U);

  // The same seed gives the same stream, so tests are reproducible.
  keystream_generator first{numbered_key(99)};
  keystream_generator second{numbered_key(99)};
  EXPECT_EQ(compose_password(20, first).view(),
            compose_password(20, second).view());
}

TEST(ComposePassword, SeededGeneratorIsKeyedFromTheSystem) {
  std::optional<keystream_generator> generator;
  // An empty message means success. This has to be asserted, since the optional is dereferenced
  // below.
  ASSERT_EQ(seed_generator(generator).what, "");
  std::optional<keystream_generator> other;
  ASSERT_EQ(seed_generator(other).what, "");
  EXPECT_NE(generator->key, other->key);
  const password_text first = compose_password(16, *generator);
  const password_text second = compose_password(16, *generator);
  EXPECT_NE(first.view(), second.view());
  EXPECT_EQ(first.view().size(), 16U);
  EXPECT_EQ(password_flaw(first.view()), "") << first.view();
}

TEST(PasswordText, IsWipedWhenItGoesAway) {
  // The password is built in storage that outlives it, so that its bytes can still be examined
  // after the destructor has run.
  alignas(password_text) std::array<unsigned char, sizeof(password_text)>
      storage{};
  keystream_generator generator{numbered_key(3)};
  auto* password = new (storage.data())
      password_text(compose_password(max_length, generator));
  // The storage starts out as zeros, so the check below means something only if all fifty
  // characters were really filled in.
  ASSERT_EQ(password->length, static_cast<std::size_t>(max_length));
  // An object made by placement new is not destroyed by itself, so the destructor is called by
  // hand, and just once.
  password->~password_text();
  const auto* characters = reinterpret_cast<const char*>(
      storage.data() + offsetof(password_text, characters));
  for (int i = 0; i < max_length; ++i) {
    EXPECT_EQ(characters[i], '\0');
  }
}

}  // namespace
}  // namespace passmint
