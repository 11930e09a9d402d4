// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_WORD_LIST_FIXTURES_H_
#define PASSMINT_TESTS_WORD_LIST_FIXTURES_H_

// The word lists the end-to-end table hands the program with --word-list,
// as users' files hold them: a sound German list, the same in other forms,
// and one fault each that the reader refuses. Written by the tests into a
// folder of their own, none shipped.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "composition/word_list_reader.h"

namespace passmint::e2e {

// 1,200 German-looking words of 3 to 8 letters, umlauts and ß among them:
// one to three syllables of two letters and an ending that no syllable
// begins with, so that no word begins another. A word that begins with ß
// capitalizes as ẞ.
inline std::vector<std::string> german_words() {
  constexpr std::array<std::string_view, 12> syllables = {
      "ba", "dö", "fü", "ge", "hä", "ki", "lo", "mü", "ne", "pö", "ra", "ße"};
  constexpr std::array<std::string_view, 6> endings = {"s", "t",  "x",
                                                       "z", "ch", "w"};
  constexpr std::size_t words = 1200;
  std::vector<std::string> list;
  for (std::size_t count = 1; list.size() < words; ++count) {
    std::size_t forms = endings.size();
    for (std::size_t i = 0; i < count; ++i) {
      forms *= syllables.size();
    }
    for (std::size_t form = 0; form < forms && list.size() < words; ++form) {
      std::string word;
      std::size_t rest = form / endings.size();
      for (std::size_t i = 0; i < count; ++i, rest /= syllables.size()) {
        word += syllables[rest % syllables.size()];
      }
      list.push_back(word + std::string(endings[form % endings.size()]));
    }
  }
  return list;
}

inline std::string lines_of(const std::vector<std::string>& lines,
                            std::string_view line_end = "\n") {
  std::string text;
  for (const std::string& line : lines) {
    text.append(line).append(line_end);
  }
  return text;
}

// The German words with line `line` (from 1) replaced by `text`.
inline std::string german_with(std::size_t line, std::string text) {
  std::vector<std::string> lines = german_words();
  lines[line - 1] = std::move(text);
  return lines_of(lines);
}

// The German words in diceware's numbered form, with CR LF line ends and a
// byte-order mark, as a list saved on Windows may be.
inline std::vector<std::string> numbered_german() {
  std::vector<std::string> lines = german_words();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i] = std::to_string(11111 + i) + "\t" + lines[i];
  }
  return lines;
}

// A fixture: its file's name, and its bytes.
struct list_fixture {
  std::string_view name;
  std::string bytes;
};

inline std::vector<list_fixture> list_fixtures() {
  std::vector<std::string> numbered = numbered_german();
  std::vector<std::string> left_out = german_words();
  left_out.insert(left_out.begin() + 9, "felt-tip");
  left_out.insert(left_out.begin() + 19, "3d");
  std::vector<std::string> number_missing = numbered;
  number_missing[4] = "käse";
  std::vector<std::string> no_word = numbered;
  no_word[3] = "11114";
  const std::vector<std::string> words = german_words();
  // Each letter 1 to 40 times: words of forty lengths.
  std::string lengths;
  for (std::size_t c = 1; c <= 40; ++c) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      lengths.append(c, letter) += '\n';
    }
  }
  return {
      {"wörter.txt", lines_of(words)},
      {"numbered.txt", "\xEF\xBB\xBF" + lines_of(numbered, "\r\n")},
      {"left-out.txt", lines_of(left_out)},
      {"not-utf8.txt", german_with(3,
                                   "gr\xFF\xC3\x9F"
                                   "e")},
      {"number-missing.txt", lines_of(number_missing)},
      {"number-unexpected.txt", german_with(5, "12345\tkäse")},
      {"no-word.txt", lines_of(no_word)},
      {"too-long.txt", german_with(6, std::string(129, 'a'))},
      {"twice.txt", german_with(7, words[1])},
      // "dös", line 7, with its ö as o and a combining diaeresis.
      {"twice-composed.txt", german_with(20,
                                         "do\xCC\x88"
                                         "s")},
      {"twice-capitalized.txt", lines_of(words) + "Bas\n"},
      {"begins-another.txt", lines_of(words) + "basis\n"},
      {"too-few.txt",
       lines_of({words.begin(), words.begin() + min_list_words - 1})},
      {"too-large.txt",
       lines_of(words) + std::string(max_word_list_size, '\n')},
      {"too-many.txt", lines_of({max_list_words + 1, "a"})},
      {"lengths.txt", lengths},
  };
}

}  // namespace passmint::e2e

#endif  // PASSMINT_TESTS_WORD_LIST_FIXTURES_H_
