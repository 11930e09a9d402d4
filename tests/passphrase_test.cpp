// SPDX-License-Identifier: ISC
#include "composition/passphrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composition/keystream_generator.h"
#include "test_support.h"

namespace passmint {
namespace {

TEST(WordList, IsTheEffListWithoutItsHyphenatedWords) {
  std::ifstream file(PASSMINT_WORD_LIST_PATH);
  ASSERT_TRUE(file) << "cannot read " << PASSMINT_WORD_LIST_PATH;
  std::vector<std::string> kept;
  std::vector<std::string> hyphenated;
  std::string line;
  while (std::getline(file, line)) {
    (line.find('-') == std::string::npos ? kept : hyphenated).push_back(line);
  }
  EXPECT_EQ(hyphenated, (std::vector<std::string>{"drop-down", "felt-tip",
                                                  "t-shirt", "yo-yo"}));
  ASSERT_EQ(kept.size() + hyphenated.size(), 7776U);
  ASSERT_EQ(kept.size(), word_count);
  for (std::uint32_t i = 0; i < word_count; ++i) {
    ASSERT_EQ(word_at(i), kept[i]) << "word " << i;
  }
}

TEST(WordList, WordsAreLettersAndNoneBeginsAnother) {
  std::set<std::string_view> words;
  std::size_t longest = 0;
  for (const std::string_view word : compiled_words()) {
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(word.find_first_not_of(lowercase_letters), std::string::npos)
        << word;
    EXPECT_TRUE(words.insert(word).second) << word << " twice";
    longest = std::max(longest, word.size());
  }
  EXPECT_EQ(longest, longest_word_length);
  // Every beginning of every word, whatever the order of the list.
  for (const std::string_view word : words) {
    for (std::size_t length = 1; length < word.size(); ++length) {
      EXPECT_EQ(words.count(word.substr(0, length)), 0U)
          << word.substr(0, length) << " begins " << word;
    }
  }
}

TEST(Separator, IsPrintableAsciiWithoutLettersUpToEightCharacters) {
  const struct {
    std::string_view separator;
    separator_problem problem;
  } rows[] = {
      {"", separator_problem::none},
      {"-", separator_problem::none},
      {" ", separator_problem::none},
      {"7", separator_problem::none},
      {"~!@#$%^&", separator_problem::none},
      {"123456789", separator_problem::too_long},
      {"a", separator_problem::letter},
      {"Z", separator_problem::letter},
      {"-x-", separator_problem::letter},
      {"\t", separator_problem::not_printable},
      {"\x7f", separator_problem::not_printable},
      {"\xc3\xa9", separator_problem::not_printable},  // é in UTF-8
      {std::string_view("\0", 1), separator_problem::not_printable},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(check_separator(row.separator), row.problem)
        << '"' << row.separator << '"';
  }
}

TEST(Passphrase, ReadsBackOneWayWhateverTheSeparator) {
  // Each kind of separator that compose_passphrase's reasoning tells apart:
  // marks, a space, none at all, digits (with the digit too), the longest,
  // and the most words.
  const passphrase_settings rows[] = {
      {min_words},
      {6, " "},
      {6, "", true, true},
      {4, ""},
      {6, "", false, true},
      {6, "7", false, true},
      {6, "00", false, true},
      {6, "1-", true, true},
      {5, ".", false, true},
      {max_words, "-_-_-_-_", true, true},
  };
  keystream_generator generator{numbered_key(22)};
  for (const passphrase_settings& row : rows) {
    for (int round = 0; round < 300; ++round) {
      const passphrase_text text = compose_passphrase(row, generator);
      ASSERT_EQ(passphrase_readings(text.view(), row), 1U)
          << text.view() << " read other than one way";
    }
  }
}

TEST(Passphrase, ReaderFindsEveryReading) {
  // In a list where a word begins another, glued words can read two ways:
  // ab|cab and abc|ab.
  const std::string_view list[] = {"ab", "abc", "cab"};
  EXPECT_EQ(passphrase_readings("abcab", {2, ""}, list), 2U);
  EXPECT_EQ(passphrase_readings("ab-cab", {2, "-"}, list), 1U);
  EXPECT_EQ(passphrase_readings("ab-ab", {2, "-"}, list), 0U);  // a word twice
  EXPECT_EQ(passphrase_readings("Ab-Cab3", {2, "-", true, true}, list), 1U);
  EXPECT_EQ(passphrase_readings("Ab-cab3", {2, "-", true, true}, list), 0U);
}

// Yields the words it is given, in turn.
struct scripted_words {
  using result_type = std::uint32_t;
  std::span<const std::uint32_t> words;
  std::size_t next = 0;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() { return words[next++]; }
};

// The 32-bit word that uniform_index(generator, word_count) turns into
// index i without rejecting it: the middle of the words that map to i.
constexpr std::uint32_t word_for_index(std::uint32_t i) {
  constexpr std::uint64_t half = std::uint64_t{1} << 31U;
  return static_cast<std::uint32_t>(((std::uint64_t{i} << 32U) + half) /
                                    word_count);
}

TEST(Passphrase, DrawsARepeatedWordAgain) {
  const std::uint32_t words[] = {word_for_index(5), word_for_index(5),
                                 word_for_index(5), word_for_index(9),
                                 word_for_index(5), word_for_index(0)};
  scripted_words generator{words};
  const passphrase_text text = compose_passphrase({min_words}, generator);
  EXPECT_EQ(text.view(), std::string(word_at(5)) + "-" +
                             std::string(word_at(9)) + "-" +
                             std::string(word_at(0)));
  EXPECT_EQ(generator.next, std::size(words));
}

TEST(Passphrase, PutsTheDigitAfterTheWordItDrew) {
  // After the words, one draw of 10 n outcomes: 10 * 1 + 4 is the digit 4
  // after the second word.
  constexpr std::uint64_t outcomes = 30;
  constexpr std::uint64_t outcome = 14;
  const auto digit_draw = static_cast<std::uint32_t>(
      ((outcome << 32U) + (std::uint64_t{1} << 31U)) / outcomes);
  const std::uint32_t words[] = {word_for_index(1), word_for_index(2),
                                 word_for_index(3), digit_draw};
  scripted_words generator{words};
  const passphrase_text text =
      compose_passphrase({min_words, " ", true, true}, generator);
  std::string capitals[3];
  for (std::uint32_t i = 0; i < 3; ++i) {
    capitals[i] = word_at(i + 1);
    capitals[i][0] = static_cast<char>(capitals[i][0] - 'a' + 'A');
  }
  EXPECT_EQ(text.view(), capitals[0] + " " + capitals[1] + "4 " + capitals[2]);
  EXPECT_EQ(generator.next, std::size(words));
}

}  // namespace
}  // namespace passmint
