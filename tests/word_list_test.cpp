// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/word_list_reader.h"
#include "test_support.h"
#include "text/word_forms.h"
#include "unicode_reference.h"

namespace passmint {
namespace {

// Words in German, with umlauts and ß, and in other scripts, none the
// beginning of another, none another's capitalized; the first four are
// lines 1 to 4 of every list made of them.
const std::vector<std::string> real_words = {
    "straße", "müde",      "größe", "fuß",     "käse",   "öl",
    "bär",    "schön",     "άλφα",  "θάλασσα", "λόγος",  "кошка",
    "собака", "さくら",    "ねこ",  "كتاب",    "नमस्ते",   "한국어",
    "בית",    "გამარჯობა", "բարև",  "naïve",   "ǆungla", "ıx",
};

// Enough more words for a list of the fewest words allowed and more:
// "ж" and three of eleven Cyrillic letters, all as long, so that none
// begins another, nor a real word.
std::vector<std::string> sound_words() {
  const std::array<std::string_view, 11> letters = {
      "а", "б", "в", "г", "д", "е", "з", "и", "к", "л", "м"};
  std::vector<std::string> words = real_words;
  for (const std::string_view a : letters) {
    for (const std::string_view b : letters) {
      for (const std::string_view c : letters) {
        if (words.size() < 1100) {
          words.push_back("ж" + std::string(a) + std::string(b) +
                          std::string(c));
        }
      }
    }
  }
  return words;
}

// The lines of a list: each followed by `line_end`.
std::string lines_of(const std::vector<std::string>& lines,
                     std::string_view line_end = "\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

// `words` in diceware's numbered form.
std::vector<std::string> numbered(std::vector<std::string> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = std::to_string(10000 + i) + "\t" + words[i];
  }
  return words;
}

// The reader's verdict as text to compare. It is empty when the list was accepted, so the tests of
// sound lists check it against "" before they look at the words.
std::string problem_text(const word_list_reading& reading) {
  std::array<char, 256> out{};
  return {out.data(), describe_word_list_problem(reading, out)};
}

// Empty when no word was left out, one wording for a single word and another, with a count, for
// several.
std::string left_out_text(const word_list_reading& reading) {
  std::array<char, 256> out{};
  return {out.data(), describe_words_left_out(reading, out)};
}

// The words as the list stores them, so capitalized if the settings asked for that. They are
// copied into a set for lookup; equal words would merge, so its size is no check of the list's
// count.
std::set<std::string> words_of_list(const word_list& list) {
  std::set<std::string> words;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    words.emplace(word_at(list, i));
  }
  return words;
}

TEST(WordListReader, RefusesEachFaultNamingItsLine) {
  const std::vector<std::string> words = sound_words();
  const auto with = [&words](std::size_t line, std::string text) {
    std::vector<std::string> lines = words;
    lines[line - 1] = std::move(text);
    return lines_of(lines);
  };
  const auto with_more = [&words](std::vector<std::string> more) {
    std::vector<std::string> lines = words;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines_of(lines);
  };
  // With 1100 words this is 1101, where `with_more` puts its first word. The expected texts are
  // built from it, so they follow if the word list grows.
  const std::size_t end = words.size() + 1;  // the line after the words
  std::vector<std::string> numbered_words = numbered(words);
  numbered_words[4] = "käse";
  // An empty separator makes a word that begins another a fault, because the words of a passphrase
  // then run together. The capitalizing settings instead make "straße" and "Straße" the same word.
  const passphrase_settings glued{6, ""};
  const passphrase_settings capitals{6, "-", true};
  const struct {
    const char* name;
    std::string text;
    passphrase_settings settings;
    std::string expected;  // describe_word_list_problem's text
  } rows[] = {
      {"a byte that is not UTF-8",
       with(3, "gr\xFFße"),
       {6},
       "line 3: not UTF-8"},
      {"an overlong form", with(3, "\xC0\xAF"), {6}, "line 3: not UTF-8"},
      {"a surrogate", with(2, "\xED\xA0\x80"), {6}, "line 2: not UTF-8"},
      {"a word without its number",
       lines_of(numbered_words),
       {6},
       "line 5: a word without a number, where line 1 has one"},
      {"a number in a plain list",
       with(5, "12345\tkäse"),
       {6},
       "line 5: a number before the word, where line 1 has none"},
      {"a number without a word",
       with(4, "11114"),
       {6},
       "line 4: a number without a word"},
      {"a word too long",
       with(6, std::string(129, 'a')),
       {6},
       "line 6: a word of more than 128 bytes"},
      {"a word twice", with(7, "müde"), {6}, "line 7: the same word as line 2"},
      {"a word twice, decomposed",
       with(7, "mu\u0308de"),
       {6},
       "line 7: the same word as line 2 once composed (NFC)"},
      {"a word twice, capitalized", with_more({"Straße"}), capitals,
       "line " + std::to_string(end) +
           ": the same word as line 1 once capitalized"},
      {"a word that begins another", with_more({"straßenbahn"}), glued,
       "line 1: the word begins the word on line " + std::to_string(end) +
           ", and no separator tells them apart"},
      {"a word too few",
       lines_of({words.begin(), words.begin() + min_list_words - 1}),
       {6},
       "1023 words, fewer than the 1024 a word list needs"},
      {"words that are all left out",
       lines_of({2000, "felt-tip"}),
       {6},
       "0 words, fewer than the 1024 a word list needs"},
      {"a file too large",
       lines_of(words) + std::string(max_word_list_size, '\n'),
       {6},
       "larger than 4 MiB, the most a word list may be"},
      {"too many words",
       lines_of({max_list_words + 1, "a"}),
       {6},
       "more than 1048576 words, the most a word list may hold"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(problem_text(read_word_list(row.text, row.settings)),
              row.expected)
        << row.name;
  }
}

TEST(WordListReader, TakesEachFormOfASoundList) {
  const std::vector<std::string> words = sound_words();
  std::vector<std::string> spaced = numbered(words);
  for (std::string& line : spaced) {
    // "10000", a tab and "straße" becomes two spaces, "10000", three spaces, "straße", a space and
    // a tab. Each line must hold a tab, as numbered() ensures: with none found, replace() would
    // throw.
    line = "  " + line.replace(line.find('\t'), 1, "   ") + " \t";
  }
  const std::string text = lines_of(words);
  const passphrase_settings glued{6, ""};
  const passphrase_settings capitals{6, "-", true};
  const struct {
    const char* name;
    std::string text;
    passphrase_settings settings;
  } rows[] = {
      {"plain", text, {6}},
      {"without separator", text, glued},
      {"capitalized", text, capitals},
      {"no line end at the end", text.substr(0, text.size() - 1), {6}},
      {"CR LF", lines_of(words, "\r\n"), {6}},
      {"a byte-order mark", "\xEF\xBB\xBF" + text, {6}},
      {"blank lines", "\n \n" + lines_of(words, "\n\t\n"), {6}},
      {"numbered", lines_of(numbered(words)), glued},
      {"numbered with spaces", lines_of(spaced, "\r\n"), {6}},
      // A word that begins another, and a word as another capitalized,
      // where neither matters.
      {"a beginning, with a separator", text + "straßenbahn\n", {6}},
      {"a capital, not capitalized", text + "Straße\n", {6}},
      {"the longest word", text + std::string(128, 'a') + "\n", {6}},
  };
  for (const auto& row : rows) {
    const word_list_reading reading = read_word_list(row.text, row.settings);
    // A refused list ends the test here, since the checks below only make sense for an accepted
    // one.
    ASSERT_EQ(problem_text(reading), "") << row.name;
    const std::set<std::string> kept = words_of_list(reading.list);
    EXPECT_EQ(reading.kept, reading.list.count) << row.name;
    // Not an exact count, because some rows add a word of their own to the 1100.
    EXPECT_GE(reading.list.count, words.size()) << row.name;
    EXPECT_EQ(kept.count(row.settings.capitalize ? "Straße" : "straße"), 1U)
        << row.name;
    // Blank lines and the byte-order mark must not be counted as words left out either.
    EXPECT_EQ(reading.left_out, 0U) << row.name;
  }
}

TEST(WordListReader, LeavesOutWordsOfOtherThanLetters) {
  std::vector<std::string> lines = sound_words();
  // The combining acute has no letter before it to sit on, so the word is left out although
  // letters follow.
  const std::string mark_first = "\u0301abc";
  // A Hangul vowel, which NFC joins to a consonant before it.
  const std::string joining_vowel = "\u1161x";
  const std::string zero_width_space = "e\u200Bx";
  const std::vector<std::string> others = {
      "felt-tip",
      "3d",
      "ice cream",
      "o'clock",
      "x²",
      mark_first,
      joining_vowel,
      zero_width_space,
      // A comment too long for a word.
      "# " + std::string(200, '-'),
  };
  lines.insert(lines.begin() + 9, others.begin(), others.end());
  const std::string text = lines_of(lines);
  const word_list_reading reading = read_word_list(text, {6});
  ASSERT_EQ(problem_text(reading), "");
  // Words left out do not count towards the list, and the sound words after them are still read.
  EXPECT_EQ(reading.list.count, sound_words().size());
  EXPECT_EQ(left_out_text(reading),
            "left out 9 words that are not letters only, the first on line "
            "10");
  // A single word gets the other wording, which names just its line: 1101, after the 1100 sound
  // words.
  EXPECT_EQ(
      left_out_text(read_word_list(lines_of(sound_words()) + "x-y\n", {6})),
      "left out the word on line 1101, which is not letters only");
  EXPECT_EQ(left_out_text(read_word_list(lines_of(sound_words()), {6})), "");
}

TEST(WordListReader, CapitalizesTheFirstLetterInAnyScript) {
  // utf8proc's title case, one code point for one: ß becomes ẞ, ǆ the
  // title case ǅ; dotless ı becomes I, a byte shorter, and with a dot above
  // İ, one character.
  const struct {
    std::string word;
    std::string capitalized;
  } rows[] = {
      {"straße", "Straße"},
      {"ßaal", "ẞaal"},
      {"ǆungla", "ǅungla"},
      {"ıx", "Ix"},
      {"ı\xCC\x87stanbul", "İstanbul"},
      {"άλφα", "Άλφα"},
      {"кошка", "Кошка"},
      {"բարև", "Բարև"},
      {"さくら", "さくら"},
      {"한국어", "한국어"},
      {"გამარჯობა", "გამარჯობა"},
  };
  std::vector<std::string> lines = sound_words();
  for (const auto& row : rows) {
    // Most rows are among the sound words already, and adding them again would have the list
    // refused for a word twice. Only "ßaal" and the dotted "ıstanbul" are new.
    if (std::find(lines.begin(), lines.end(), row.word) == lines.end()) {
      lines.push_back(row.word);
    }
  }
  const word_list_reading reading =
      read_word_list(lines_of(lines), {6, "-", true});
  ASSERT_EQ(problem_text(reading), "");
  const std::set<std::string> kept = words_of_list(reading.list);
  for (const auto& row : rows) {
    // Scripts without case must come through unchanged, as "さくら" does, and so must Georgian, whose
    // letters are their own title case.
    EXPECT_EQ(kept.count(row.capitalized), 1U) << row.word;
  }
  // Grouped by length in characters, which capitals may change: İstanbul
  // has 8, as written.
  const word_list& list = reading.list;
  // Words of c characters fill the indices from length_starts[c] up to, not including,
  // length_starts[c + 1]. The last round therefore reads the entry after the one for the longest
  // length.
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    for (std::uint32_t i = list.length_starts[c]; i < list.length_starts[c + 1];
         ++i) {
      const std::string_view word = word_at(list, i);
      const auto characters =
          std::count_if(word.begin(), word.end(), [](char b) {
            // Counts the bytes that start a character by passing over UTF-8 continuation bytes,
            // 10xxxxxx in binary. "İstanbul" has 9 bytes, of which the second, B0, is passed over,
            // leaving 8.
            return (static_cast<unsigned char>(b) & 0xC0U) != 0x80U;
          });
      EXPECT_EQ(static_cast<std::uint32_t>(characters), c) << word;
    }
  }
}

TEST(WordListReader, PassphrasesOfAUserListReadBackOneWay) {
  const std::string text = lines_of(sound_words());
  const passphrase_settings rows[] = {
      {min_words}, {6, " ", true},        {6, "", true, true},
      {4, ""},     {6, "7", false, true}, {max_words, "-_-", true, true},
  };
  keystream_generator generator{numbered_key(29)};
  for (passphrase_settings row : rows) {
    // Read anew for each row, because the separator and capitals decide which lists are accepted
    // and how the words are stored.
    const word_list_reading reading = read_word_list(text, row);
    ASSERT_EQ(problem_text(reading), "");
    // The row is a copy, so it can be pointed at this round's reading. Both end with the loop
    // body, and the pointer never outlives the list.
    row.list = &reading.list;
    const std::vector<std::string_view> sorted = sorted_words(reading.list);
    for (int round = 0; round < 200; ++round) {
      const passphrase_text passphrase = compose_passphrase(row, generator);
      // Counts the ways to split the passphrase into words of the list under the row's settings.
      // Two or more would mean that different draws can give the same text; none, that it does not
      // follow its own settings.
      ASSERT_EQ(passphrase_readings(passphrase.view(), row, sorted), 1U)
          << passphrase.view() << " read other than one way";
    }
  }
}

// What the word forms rest on, held to the Unicode Character Database: no
// letter but a Hangul jamo is the second of a pair that composes, so only
// those are kept from the start of a word; and no code point below U+0300
// composes with the one before or decomposes, so such text is its own
// composed form.
TEST(WordForms, FollowTheUnicodeCharacterDatabase) {
  std::ifstream characters(std::string(PASSMINT_UNICODE_DATA_DIR) +
                           "/UnicodeData.txt");
  if (!characters) {
    GTEST_SKIP() << "no UnicodeData.txt in " << PASSMINT_UNICODE_DATA_DIR;
  }
  constexpr std::size_t decomposition_field = 5;
  std::string line;
  int pairs = 0;
  while (std::getline(characters, line)) {
    const auto row = reference::detail::fields(line);
    const std::string_view decomposition = row[decomposition_field];
    const char32_t c = reference::detail::hex_code_point(row[0]);
    // An empty field means no decomposition, and one that starts with a tag such as <compat> is a
    // compatibility mapping, which NFC does not use. Only canonical mappings go on to the checks.
    if (decomposition.empty() || decomposition[0] == '<') {
      continue;
    }
    const auto space = decomposition.find(' ');
    EXPECT_GE(c, U'\u00C0');
    // One code point alone, as U+212B has with 00C5, is a singleton: NFC replaces it but never
    // composes back to it, so it has no second character to check.
    if (space == std::string_view::npos) {
      EXPECT_GE(c, U'\u0300') << "a singleton below U+0300";
      continue;
    }
    ++pairs;
    // For U+00C0 the field is "0041 0300", and the part after the space gives U+0300.
    const char32_t second =
        reference::detail::hex_code_point(decomposition.substr(space + 1));
    EXPECT_GE(second, U'\u0300');
    EXPECT_NE(word_character_of(second), word_character::letter)
        << std::hex << static_cast<std::uint32_t>(second)
        << " is a letter that composes";
  }
  // Keeps the test from passing on an empty or misread file, where the loop would check next to
  // nothing.
  EXPECT_GT(pairs, 900);
  // The file does not list the pairs of Hangul syllables, which compose by arithmetic, so the jamo
  // are checked by hand. U+1100 and U+1161 make U+AC00, and that with U+11A8 makes U+AC01: the
  // vowel and the final consonant join what stands before them, while the other two can start a
  // word.
  EXPECT_FALSE(may_begin_word(U'\u1161'));
  EXPECT_FALSE(may_begin_word(U'\u11A8'));
  EXPECT_TRUE(may_begin_word(U'\u1100'));
  EXPECT_TRUE(may_begin_word(U'\uAC00'));
}

}  // namespace
}  // namespace passmint
