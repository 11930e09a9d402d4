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

// The compiled list, in its order.
std::vector<std::string_view> compiled_words() {
  std::vector<std::string_view> words;
  for (std::uint32_t i = 0; i < word_count; ++i) {
    words.push_back(word_at(i));
  }
  return words;
}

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

// Reads a text back as a passphrase of `settings` in every way the word
// list allows: distinct words of `list` (ascending), capitalised if asked,
// joined by the separator, and one digit after one of the words if asked.
// Every word of the list is tried at every place, so it finds every reading
// there is, whatever composed the text.
struct passphrase_reader {
  const passphrase_settings& settings;
  std::span<const std::string_view> list;
  std::vector<std::string> taken;  // the words read so far
};

// How many readings `rest` has after the words already taken, and after the
// digit if `digit_read`.
std::uint64_t readings(passphrase_reader& reader, std::string_view rest,
                       bool digit_read) {
  const passphrase_settings& settings = reader.settings;
  if (reader.taken.size() == static_cast<std::size_t>(settings.words)) {
    return rest.empty() && digit_read == settings.with_digit ? 1 : 0;
  }
  if (!reader.taken.empty()) {
    if (!rest.starts_with(settings.separator)) {
      return 0;
    }
    rest.remove_prefix(settings.separator.size());
  }
  std::uint64_t found = 0;
  for (std::size_t length = 1; length <= rest.size(); ++length) {
    std::string word(rest.substr(0, length));
    if (settings.capitalize) {
      if (class_of(word[0]) != char_class::uppercase) {
        return 0;
      }
      word[0] = static_cast<char>(word[0] - 'A' + 'a');
    }
    if (!std::binary_search(reader.list.begin(), reader.list.end(), word) ||
        std::find(reader.taken.begin(), reader.taken.end(), word) !=
            reader.taken.end()) {
      continue;
    }
    reader.taken.push_back(word);
    const std::string_view after = rest.substr(length);
    found += readings(reader, after, digit_read);
    if (settings.with_digit && !digit_read && !after.empty() &&
        class_of(after[0]) == char_class::digit) {
      found += readings(reader, after.substr(1), true);
    }
    reader.taken.pop_back();
  }
  return found;
}

std::uint64_t readings(std::string_view text,
                       const passphrase_settings& settings,
                       std::span<const std::string_view> list) {
  passphrase_reader reader{settings, list, {}};
  return readings(reader, text, false);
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
  const std::vector<std::string_view> list = compiled_words();
  keystream_generator generator{numbered_key(22)};
  for (const passphrase_settings& row : rows) {
    for (int round = 0; round < 300; ++round) {
      const passphrase_text text = compose_passphrase(row, generator);
      ASSERT_EQ(readings(text.view(), row, list), 1U)
          << text.view() << " read other than one way";
    }
  }
}

TEST(Passphrase, ReaderFindsEveryReading) {
  // In a list where a word begins another, glued words can read two ways:
  // ab|cab and abc|ab.
  const std::string_view list[] = {"ab", "abc", "cab"};
  EXPECT_EQ(readings("abcab", {2, ""}, list), 2U);
  EXPECT_EQ(readings("ab-cab", {2, "-"}, list), 1U);
  EXPECT_EQ(readings("ab-ab", {2, "-"}, list), 0U);  // a word twice
  EXPECT_EQ(readings("Ab-Cab3", {2, "-", true, true}, list), 1U);
  EXPECT_EQ(readings("Ab-cab3", {2, "-", true, true}, list), 0U);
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
