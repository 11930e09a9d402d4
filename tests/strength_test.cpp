// SPDX-License-Identifier: ISC
#include "composition/strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "composition/passphrase.h"
#include "composition/password.h"
#include "tools/strength_table.h"

namespace passmint {
namespace {

struct strength_case {
  int n;
  class_counts counts;
  double bits;  // log2 of the count, worked out with exact integers
};

// A few lengths whose class counts were worked out by hand: an even length,
// odd lengths where a character is added (7, 15) and taken away (25), and
// the longest. The pools hold 26, 26, 10 and 32 characters.
const strength_case strength_cases[] = {
    // C(26,2)^2 * C(10,1) * C(32,1) * 6! = 325^2 * 10 * 32 * 720
    {6, {2, 2, 1, 1}, std::log2(325.0 * 325.0 * 10.0 * 32.0 * 720.0)},
    // 325^2 * 10 * C(32,2) * 7! = 325^2 * 10 * 496 * 5040
    {7, {2, 2, 1, 2}, std::log2(325.0 * 325.0 * 10.0 * 496.0 * 5040.0)},
    // C(26,5) * C(26,4) * C(10,3) * C(32,3) * 15!
    {15, {5, 4, 3, 3}, 89.30637472246097},
    // C(26,7) * C(26,8) * C(10,5) * C(32,5) * 25!
    {25, {7, 8, 5, 5}, 149.18083223861098},
    // C(26,15)^2 * C(10,10) * C(32,10) * 50!
    {50, {15, 15, 10, 10}, 285.91384788647},
};

TEST(Strength, MatchesCountsWorkedOutByHand) {
  for (const strength_case& c : strength_cases) {
    SCOPED_TRACE(c.n);
    const class_counts counts = class_counts_for(c.n);
    EXPECT_EQ(counts.lowercase, c.counts.lowercase);
    EXPECT_EQ(counts.uppercase, c.counts.uppercase);
    EXPECT_EQ(counts.digits, c.counts.digits);
    EXPECT_EQ(counts.punctuation, c.counts.punctuation);
    EXPECT_NEAR(password_bits(c.n), c.bits, 1e-9);
  }
}

// Pools made smaller (--symbols, -x, -B) and a letter first, worked out by
// hand as well.
struct fitted_strength_case {
  const char* name;
  int n;
  password_rules rules;
  double bits;
};

// Pools of 3, 3, 2 and 3 characters.
constexpr std::string_view all_but_a_few =
    "defghijklmnopqrstuvwxyzDEFGHIJKLMNOPQRSTUVWXYZ23456789"
    "\"%&'()*+,-./:;<=>?@[\\]^_`{|}~";

const fitted_strength_case fitted_strength_cases[] = {
    // C(3,2)^2 * C(2,1) * C(3,1) * 6! = 9 * 2 * 3 * 720
    {"small pools",
     6,
     {make_pools(punctuation_marks, all_but_a_few)},
     std::log2(38880.0)},
    // The same sets, a letter first: any of the 4 letters, then 5!
    {"small pools, letter first",
     6,
     {make_pools(punctuation_marks, all_but_a_few), true},
     std::log2(9.0 * 2.0 * 3.0 * 4.0 * 120.0)},
    // C(26,5)^2 * C(10,3) * C(8,3) * 16!, against C(32,3) marks: 4960 / 56
    {"eight marks",
     16,
     {make_pools("!#%+-=@_")},
     password_bits(16) - std::log2(4960.0 / 56.0)},
    // C(25,5) * C(24,5) * C(10,3) * C(29,3) * 16!
    {"similar excluded",
     16,
     {make_pools(punctuation_marks, "", true)},
     94.06484207395214},
    // C(26,5)^2 * C(10,3) * C(32,3) * 10 * 15!
    {"letter first", 16, {make_pools(), true}, 94.76580634109827},
    // C(25,15) * C(24,15) * C(10,10) * C(29,10) * 30 * 49!
    {"similar excluded, letter first",
     50,
     {make_pools(punctuation_marks, "", true), true},
     279.6855282287169},
};

TEST(Strength, FollowsThePoolsAndALetterFirst) {
  for (const fitted_strength_case& c : fitted_strength_cases) {
    EXPECT_NEAR(password_bits(c.n, c.rules.pools, c.rules.letter_first), c.bits,
                1e-9)
        << c.name;
  }
}

struct passphrase_strength_case {
  int words;
  bool with_digit;
  std::uint32_t list_size;
  double bits;  // log2 of the count, worked out with exact integers
};

// Ordered choices of distinct words from the list, times ten digits and one
// place after each word for --with-digit: the built-in 7,772 words, EFF's
// short lists, the smallest list read, the largest.
const passphrase_strength_case passphrase_strength_cases[] = {
    // 7772 * 7771 * 7770 = 469278567240
    {3, false, 7772, 38.77165361526575},
    // 7772 * ... * 7767 = 219967421112552622743360
    {6, false, 7772, 77.54163604761462},
    // 219967421112552622743360 * 10 * 6
    {6, true, 7772, 83.44852664322313},
    // 7772 * ... * 7753 * 10 * 20
    {20, true, 7772, 266.08996118876036},
    // 1296 * ... * 1291
    {6, false, 1296, 62.022378487262415},
    // 1024 * 1023 * 1022 * 10 * 3
    {3, true, 1024, 34.90266050629147},
    // 2^20 * ... * (2^20 - 19) * 10 * 20
    {20, true, 1048576, 407.6435947745249},
};

TEST(Strength, PassphrasesMatchCountsWorkedOutExactly) {
  for (const passphrase_strength_case& c : passphrase_strength_cases) {
    SCOPED_TRACE(c.words);
    SCOPED_TRACE(c.list_size);
    EXPECT_NEAR(passphrase_bits(c.words, c.with_digit, c.list_size), c.bits,
                1e-9);
  }
}

TEST(Strength, GrowsWithEveryCharacter) {
  for (int n = min_length + 1; n <= max_length; ++n) {
    SCOPED_TRACE(n);
    EXPECT_GT(password_bits(n), password_bits(n - 1));
  }
}

// The manual page's tables, each its lines from .TS to .TE.
std::vector<std::string> manual_tables(const std::string& page) {
  std::istringstream lines(page);
  std::vector<std::string> tables;
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line == ".TS") {
      tables.emplace_back();
      inside = true;
    }
    if (inside) {
      tables.back() += line + '\n';
      inside = line != ".TE";
    }
  }
  return tables;
}

TEST(Strength, ManualShowsTheTablesTheCodeRenders) {
  std::ifstream file(PASSMINT_MANUAL_PATH);
  ASSERT_TRUE(file) << "cannot read " << PASSMINT_MANUAL_PATH;
  std::ostringstream page;
  page << file.rdbuf();
  const std::vector<std::string> tables = manual_tables(page.str());
  ASSERT_EQ(tables.size(), 3U)
      << "STRENGTH holds two (passwords, --no-symbols and --pin), "
         "PASSPHRASES one";
  EXPECT_EQ(tables[0], strength_table())
      << "regenerate the table with passmint_strength_table";
  EXPECT_EQ(tables[1], rule_strength_table())
      << "regenerate the table with passmint_strength_table rules";
  EXPECT_EQ(tables[2], passphrase_strength_table())
      << "regenerate the table with passmint_strength_table words";
}

}  // namespace
}  // namespace passmint
