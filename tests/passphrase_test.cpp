// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "composition/word_list.h"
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

}  // namespace
}  // namespace passmint
