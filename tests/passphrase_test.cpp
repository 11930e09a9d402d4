// SPDX-License-Identifier: ISC
#include "composition/passphrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/word_list_reader.h"
#include "test_support.h"

namespace passmint {
namespace {

// The reader of users' lists decides what a sound list is; the built-in one
// is compiled in by cmake/word_list.cmake, and must be what the reader makes
// of the same file, for the strictest settings (no separator, capitals).
TEST(WordList, IsWhatTheReaderMakesOfTheEffList) {
  std::ifstream file(PASSMINT_WORD_LIST_PATH, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << PASSMINT_WORD_LIST_PATH;
  const std::string bytes((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  for (const bool capitalize : {false, true}) {
    SCOPED_TRACE(capitalize);
    const word_list_reading reading =
        read_word_list(bytes, {6, "", capitalize});
    ASSERT_EQ(reading.problem, word_list_problem::none);
    // drop-down, felt-tip, t-shirt, yo-yo
    EXPECT_EQ(reading.left_out, 4U);
    EXPECT_EQ(reading.first_left_out, 2009U);
    const word_list& read = reading.list;
    const word_list built_in = built_in_words(capitalize);
    ASSERT_EQ(read.count, built_in.count);
    EXPECT_EQ(read.longest, built_in.longest);
    ASSERT_EQ(read.longest_characters, built_in.longest_characters);
    for (std::uint32_t c = 0; c <= read.longest_characters + 1; ++c) {
      EXPECT_EQ(read.length_starts[c], built_in.length_starts[c]) << c;
    }
    for (std::uint32_t i = 0; i < read.count; ++i) {
      ASSERT_EQ(word_at(read, i), word_at(built_in, i)) << "word " << i;
    }
  }
  EXPECT_EQ(word_at(built_in_words(false), 0), "aim");
  EXPECT_EQ(word_at(built_in_words(true), 0), "Aim");
}

TEST(WordList, WordsAreLettersGroupedByLengthAndNoneBeginsAnother) {
  const word_list list = built_in_words(false);
  std::set<std::string_view> words;
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    for (std::uint32_t i = list.length_starts[c]; i < list.length_starts[c + 1];
         ++i) {
      const std::string_view word = word_at(list, i);
      EXPECT_EQ(word.size(), c) << word;
      EXPECT_EQ(word.find_first_not_of(lowercase_letters), std::string::npos)
          << word;
      EXPECT_TRUE(words.insert(word).second) << word << " twice";
    }
  }
  EXPECT_EQ(words.size(), list.count);
  EXPECT_EQ(list.length_starts[list.longest_characters + 1], list.count);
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
  const std::string_view capitals[] = {"Ab", "Abc", "Cab"};
  EXPECT_EQ(passphrase_readings("Ab-Cab3", {2, "-", true, true}, capitals), 1U);
  EXPECT_EQ(passphrase_readings("Ab-cab3", {2, "-", true, true}, capitals), 0U);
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

// The 32-bit word from which a batch of two indices below `count` (the
// product count * count, as passphrase_plan makes for the built-in list)
// gives `first` and then `second` without being rejected: the middle of the
// words that map to them.
constexpr std::uint32_t word_for_indices(std::uint32_t first,
                                         std::uint32_t second,
                                         std::uint32_t count) {
  constexpr std::uint64_t half = std::uint64_t{1} << 31U;
  const std::uint64_t product = std::uint64_t{count} * count;
  return static_cast<std::uint32_t>(
      (((std::uint64_t{first} * count + second) << 32U) + half) / product);
}

TEST(Passphrase, DrawsTwoWordsOfTheBuiltInListFromOneWord) {
  const passphrase_settings settings{min_words};
  const passphrase_plan plan(settings);
  ASSERT_EQ(plan.indices_per_word, 2U);
  // Words 5 and 5 (drawn again), then 9 and 0.
  const std::uint32_t words[] = {word_for_indices(5, 5, built_in_word_count),
                                 word_for_indices(9, 0, built_in_word_count)};
  scripted_words generator{words};
  const passphrase_text text = compose_passphrase(settings, generator);
  const word_list list = built_in_words(false);
  EXPECT_EQ(text.view(), std::string(word_at(list, 5)) + "-" +
                             std::string(word_at(list, 9)) + "-" +
                             std::string(word_at(list, 0)));
  EXPECT_EQ(generator.next, std::size(words));
}

TEST(Passphrase, PutsTheDigitAfterTheWordItDrew) {
  // After the words, one draw of 10 n outcomes: 10 * 1 + 4 is the digit 4
  // after the second word.
  constexpr std::uint64_t outcomes = 30;
  constexpr std::uint64_t outcome = 14;
  const auto digit_draw = static_cast<std::uint32_t>(
      ((outcome << 32U) + (std::uint64_t{1} << 31U)) / outcomes);
  const std::uint32_t words[] = {word_for_indices(1, 2, built_in_word_count),
                                 word_for_indices(3, 3, built_in_word_count),
                                 digit_draw};
  scripted_words generator{words};
  const passphrase_text text =
      compose_passphrase({min_words, " ", true, true}, generator);
  const word_list capitals = built_in_words(true);
  EXPECT_EQ(text.view(), std::string(word_at(capitals, 1)) + " " +
                             std::string(word_at(capitals, 2)) + "4 " +
                             std::string(word_at(capitals, 3)));
  EXPECT_EQ(generator.next, std::size(words));
}

TEST(Passphrase, TakesAsManyIndicesFromAWordAsFitASixteenthOfIt) {
  // The product of a batch's bounds stays within 2^28.
  const struct {
    std::uint32_t count;
    std::uint32_t indices_per_word;
  } rows[] = {{1024, 2},  {645, 3},   {646, 2},
              {16384, 2}, {16385, 1}, {max_list_words, 1}};
  for (const auto& row : rows) {
    word_list list = built_in_words(false);
    list.count = row.count;
    passphrase_settings settings{min_words};
    settings.list = &list;
    EXPECT_EQ(passphrase_plan(settings).indices_per_word, row.indices_per_word)
        << row.count;
  }
}

}  // namespace
}  // namespace passmint
