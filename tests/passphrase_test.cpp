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
#include "composition/length_draw.h"
#include "composition/word_list_reader.h"
#include "length_reference.h"
#include "test_support.h"

namespace passmint {
namespace {

// The reader of users' lists decides what a sound list is; the built-in one
// is compiled in by cmake/word_list.cmake, and must be what the reader makes
// of the same file, for the strictest settings (no separator, capitals).
TEST(WordList, IsWhatTheReaderMakesOfTheEffList) {
  // Opened in binary so that the reader gets the file's bytes as they are on disk, with no line
  // ends translated.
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
    // Equal counts are asserted, not just expected: the loop over words below indexes the built-in
    // list by the reader's count. The same goes for longest_characters and the loop over
    // length_starts.
    ASSERT_EQ(read.count, built_in.count);
    EXPECT_EQ(read.longest, built_in.longest);
    ASSERT_EQ(read.longest_characters, built_in.longest_characters);
    // length_starts has one entry for each length from 0 to longest_characters and a closing one,
    // hence the + 1 with <=.
    for (std::uint32_t c = 0; c <= read.longest_characters + 1; ++c) {
      EXPECT_EQ(read.length_starts[c], built_in.length_starts[c]) << c;
    }
    for (std::uint32_t i = 0; i < read.count; ++i) {
      ASSERT_EQ(word_at(read, i), word_at(built_in, i)) << "word " << i;
    }
  }
  // Words are grouped by length, so word 0 is one of the shortest.
  EXPECT_EQ(word_at(built_in_words(false), 0), "aim");
  EXPECT_EQ(word_at(built_in_words(true), 0), "Aim");
}

TEST(WordList, WordsAreLettersGroupedByLengthAndNoneBeginsAnother) {
  const word_list list = built_in_words(false);
  std::set<std::string_view> words;
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    // Words of c characters are those from length_starts[c] up to, but not including,
    // length_starts[c + 1]; a length without words has two equal entries and the loop passes over
    // it.
    for (std::uint32_t i = list.length_starts[c]; i < list.length_starts[c + 1];
         ++i) {
      const std::string_view word = word_at(list, i);
      EXPECT_EQ(word.size(), c) << word;
      EXPECT_EQ(word.find_first_not_of(lowercase_letters), std::string::npos)
          << word;
      // insert() reports false in `second` when the set already has the word, which catches a
      // duplicate even if the two copies are far apart.
      EXPECT_TRUE(words.insert(word).second) << word << " twice";
    }
  }
  // With the check for duplicates above, equal sizes mean that the ranges of the lengths together
  // cover the whole list, with no word left outside them.
  EXPECT_EQ(words.size(), list.count);
  EXPECT_EQ(list.length_starts[list.longest_characters + 1], list.count);
  // Every beginning of every word, whatever the order of the list.
  for (const std::string_view word : words) {
    // Stops short of the whole word, which is in the set itself: for "aim" only "a" and "ai" are
    // looked up.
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
  // The rows sit on both sides of the limit: eight marks pass and nine digits do not. The NUL row
  // gives its size, because a string_view made from the bare literal would end at the NUL and be
  // the empty separator, which is accepted.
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
  // A fixed key makes each run compose the same passphrases, so a failure can be repeated. The
  // generator is shared by the rows and rounds, which read on through one keystream.
  keystream_generator generator{numbered_key(22)};
  for (const passphrase_settings& row : rows) {
    for (int round = 0; round < 300; ++round) {
      // The same settings go to the composer and to the reader, since the text alone does not say
      // which separator, capitals or digit to expect.
      const passphrase_text text = compose_passphrase(row, generator);
      ASSERT_EQ(passphrase_readings(text.view(), row), 1U)
          << text.view() << " read other than one way";
    }
  }
}

// The test above expects a single reading each time, which means something only if
// passphrase_readings can also count two or none. The small lists here bring out both.
TEST(Passphrase, ReaderFindsEveryReading) {
  // In a list where a word begins another, glued words can read two ways:
  // ab|cab and abc|ab.
  const std::string_view list[] = {"ab", "abc", "cab"};
  EXPECT_EQ(passphrase_readings("abcab", {2, ""}, list), 2U);
  // The separator fixes where the first word ends, so of the two readings of the glued text only
  // ab, cab is left.
  EXPECT_EQ(passphrase_readings("ab-cab", {2, "-"}, list), 1U);
  EXPECT_EQ(passphrase_readings("ab-ab", {2, "-"}, list), 0U);  // a word twice
  const std::string_view capitals[] = {"Ab", "Abc", "Cab"};
  EXPECT_EQ(passphrase_readings("Ab-Cab3", {2, "-", true, true}, capitals), 1U);
  // The list holds "Cab", not "cab": words are matched with their capitals as listed.
  EXPECT_EQ(passphrase_readings("Ab-cab3", {2, "-", true, true}, capitals), 0U);
}

// Yields the words it is given, in turn.
struct scripted_words {
  using result_type = std::uint32_t;
  // Borrowed, not owned: the array behind the span must outlive the generator and hold at least as
  // many words as the draws take.
  std::span<const std::uint32_t> words;
  // Also the number of words taken so far, which the tests compare with the script's size to show
  // that nothing was drawn beyond it or left over.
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
  // Half of 2^32, the step between neighbouring outcomes before the division by the product.
  constexpr std::uint64_t half = std::uint64_t{1} << 31U;
  const std::uint64_t product = std::uint64_t{count} * count;
  // The pair is outcome t = first * count + second, and the words that map to it run from t * 2^32
  // / product to (t + 1) * 2^32 / product; adding half a step lands midway. With count 1024 and
  // the pair 5, 5, t is 5125, each outcome has 4096 words, and the result is 5125 * 4096 + 2048 =
  // 20994048. For products up to 2^28 the shifted value stays below 2^60, so 64 bits suffice.
  return static_cast<std::uint32_t>(
      (((std::uint64_t{first} * count + second) << 32U) + half) / product);
}

TEST(Passphrase, DrawsTwoWordsOfTheBuiltInListFromOneWord) {
  const passphrase_settings settings{min_words};
  const passphrase_plan plan(settings);
  // The scripted words below each encode two indices, so they mean what they should only under
  // this plan.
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
  // Both words were used and no third was asked for: the repeated 5 costs only its own index, and
  // the next index comes from the following word.
  EXPECT_EQ(generator.next, std::size(words));
}

TEST(Passphrase, PutsTheDigitAfterTheWordItDrew) {
  // After the words, one draw of 10 n outcomes: 10 * 1 + 4 is the digit 4
  // after the second word.
  constexpr std::uint64_t outcomes = 30;
  // In outcome 14 of 30 the tens choose the word, counted from 0, and the units the digit.
  constexpr std::uint64_t outcome = 14;
  // The middle of the words that map to the outcome, as in word_for_indices: 14.5 * 2^32 / 30, cut
  // to 2075900859.
  const auto digit_draw = static_cast<std::uint32_t>(
      ((outcome << 32U) + (std::uint64_t{1} << 31U)) / outcomes);
  // Indices 1, 2 and 3 already make three words, so the last 3 goes unused, and the digit's draw
  // takes the third scripted word.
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
    // The rows stand at the edges: 645^3 = 268336125 is within 2^28 = 268435456 and 646^3 =
    // 269586136 is not; 16384^2 is exactly 2^28, so two still fit, and one word more leaves a
    // single index.
    std::uint32_t count;
    std::uint32_t indices_per_word;
  } rows[] = {{1024, 2},  {645, 3},   {646, 2},
              {16384, 2}, {16385, 1}, {max_list_words, 1}};
  for (const auto& row : rows) {
    word_list list = built_in_words(false);
    // Only the count is altered, in a copy of the list. No passphrase is composed from it, so the
    // count need not match the words behind it.
    list.count = row.count;
    passphrase_settings settings{min_words};
    settings.list = &list;
    EXPECT_EQ(passphrase_plan(settings).indices_per_word, row.indices_per_word)
        << row.count;
  }
}

// --- passphrases of at most a length ---

// A list of words_of_length[c] words of c characters each, as read_word_list
// lays one out: word i of a length spells i in letters.
struct made_list {
  // The containers own what `list` points into, so they have to live as long as it is used. A copy
  // of a made_list would still have its `list` pointing into the original.
  std::string letters;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> length_starts;
  word_list list{};
};

made_list list_of_lengths(const std::vector<std::uint32_t>& words_of_length) {
  made_list made;
  for (std::uint32_t c = 0; c < words_of_length.size(); ++c) {
    // The number of words made so far is the index of the first word of c characters.
    made.length_starts.push_back(
        static_cast<std::uint32_t>(made.starts.size()));
    for (std::uint32_t i = 0; i < words_of_length[c]; ++i) {
      made.starts.push_back(static_cast<std::uint32_t>(made.letters.size()));
      // Writes i in base 26, lowest place first: word 27 of length 3 is "bba". Words of one length
      // are distinct as long as there are no more than 26^c of them. A word may begin a longer
      // one, which does not matter to tests that work with indices.
      for (std::uint32_t place = 0, rest = i; place < c; ++place, rest /= 26) {
        made.letters += static_cast<char>('a' + rest % 26);
      }
    }
  }
  // Closing entries, so that length_starts[c + 1] and starts[i + 1] exist for the last length and
  // the last word too.
  made.length_starts.push_back(static_cast<std::uint32_t>(made.starts.size()));
  made.starts.push_back(static_cast<std::uint32_t>(made.letters.size()));
  // Padding, so that word_read_width bytes from the start of any word, even the last, lie within
  // the string.
  made.letters.append(word_read_width, '\0');
  const auto count = static_cast<std::uint32_t>(made.starts.size() - 1);
  std::uint32_t longest = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    longest = std::max(longest, made.starts[i + 1] - made.starts[i]);
  }
  // The pointers are taken only now, after the last append, since growing a container may move its
  // contents. The last field takes the final entry of words_of_length as the longest length, so
  // that entry should not be zero.
  made.list = {made.letters.data(),
               made.starts.data(),
               count,
               longest,
               made.length_starts.data(),
               static_cast<std::uint32_t>(words_of_length.size() - 1)};
  return made;
}

// limbs[0] is the low half and limbs[1] the high half.
count_128 as_128(const wide_count& count) {
  return count_128{count.limbs[1]} << 64U | count.limbs[0];
}

TEST(FittingPassphrases, CountAsBruteForceDoes) {
  // Nine words: two of 1 character, three of 2, one of 3, two of 4, one of
  // 6; every ordered choice of distinct ones, counted by its length.
  const std::vector<std::uint32_t> lengths = {0, 2, 3, 1, 2, 0, 1};
  const made_list made = list_of_lengths(lengths);
  std::vector<std::uint32_t> size_of;
  for (std::uint32_t c = 0; c < lengths.size(); ++c) {
    // The list is grouped by length, so index w finds its length here: 1, 1, 2, 2, 2, 3, 4, 4, 6.
    size_of.insert(size_of.end(), lengths[c], c);
  }
  for (const std::uint32_t words : {1U, 3U, 4U}) {
    // sequences[b]: those of exactly b characters.
    std::vector<std::uint64_t> sequences(64);
    std::vector<std::uint32_t> picked(words);
    // A lambda cannot call itself by name, so it is handed to itself as `self`.
    const auto enumerate = [&](auto& self, std::uint32_t place,
                               std::uint32_t characters) -> void {
      if (place == words) {
        ++sequences[characters];
        return;
      }
      for (std::uint32_t w = 0; w < made.list.count; ++w) {
        // Only the places before this one are searched; those after it still hold words from
        // earlier branches.
        if (std::find(picked.begin(), picked.begin() + place, w) ==
            picked.begin() + place) {
          picked[place] = w;
          self(self, place + 1, characters + size_of[w]);
        }
      }
    };
    enumerate(enumerate, 0, 0);
    std::uint64_t within = 0;
    for (std::uint32_t budget = 0; budget < 30; ++budget) {
      // Running sum, so `within` counts the sequences of at most `budget` characters. The longest
      // four words take 6 + 4 + 4 + 3 = 17, so the later budgets also check that the count stops
      // growing.
      within += sequences[budget];
      length_table_problem problem{};
      const length_table* table =
          make_length_table(made.list, words, budget, problem);
      // Three words need at least 1 + 1 + 2 = 4 characters, so budgets 0 to 3 come here. There is
      // no table to look into then, hence the `continue`.
      if (within == 0) {
        EXPECT_EQ(problem, length_table_problem::none_fits) << budget;
        EXPECT_EQ(table, nullptr);
        EXPECT_GT(shortest_words(made.list, words), budget);
        continue;
      }
      ASSERT_NE(table, nullptr) << words << " words within " << budget;
      EXPECT_EQ(as_128(table->count), within)
          << words << " words within " << budget;
      // Holds the reference itself to the brute force count, since the tests below rely on it for
      // lists too large to enumerate.
      EXPECT_EQ(as_128(table->count),
                sequences_by_lengths(lengths, words, budget));
    }
  }
}

TEST(FittingPassphrases, CountsTheBuiltInListByItsLengths) {
  std::vector<std::uint32_t> lengths;
  const word_list list = built_in_words(false);
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    // Turns the starts back into the number of words of each length, the form that
    // sequences_by_lengths takes.
    lengths.push_back(list.length_starts[c + 1] - list.length_starts[c]);
  }
  const struct {
    std::uint32_t words;
    std::uint32_t budget;
  } rows[] = {{3, 9}, {4, 12}, {4, 17}, {4, 35}, {4, 36}, {5, 30}, {6, 40}};
  for (const auto& row : rows) {
    length_table_problem problem{};
    const length_table* table =
        make_length_table(list, row.words, row.budget, problem);
    ASSERT_NE(table, nullptr) << row.words << " words within " << row.budget;
    EXPECT_EQ(as_128(table->count),
              sequences_by_lengths(lengths, row.words, row.budget))
        << row.words << " words within " << row.budget;
  }
}

TEST(FittingPassphrases, SettleADrawAtATopExactly) {
  // A draw's top that equals a way's top leaves the way to the bits below
  // it: the last number below the way's running total falls in the way,
  // the total itself in the next one.
  const std::vector<std::uint32_t> lengths = {0, 0, 0, 300, 500, 700, 900};
  const made_list made = list_of_lengths(lengths);
  constexpr std::uint32_t words = 5;
  constexpr std::uint32_t budget = 21;
  length_table_problem problem{};
  const length_table* table =
      make_length_table(made.list, words, budget, problem);
  ASSERT_NE(table, nullptr);
  // The state with all words still to choose, from length 0 on. A window's states lie one after
  // another by characters left, beginning at window.lowest, hence the offset.
  const state_window& window = table->windows[0][words];
  const length_state& root =
      table->states[window.first + budget - window.lowest];
  // With a shift of zero there would be no bits below the tops, and the ties this test is about
  // could not arise.
  ASSERT_GT(root.shift, 0U);
  ASSERT_GT(root.ways, 2U);
  count_128 running = 0;
  for (std::uint32_t way = 0; way < root.ways; ++way) {
    // A way is a number of words of the shortest length, here 3, counted up from root.least.
    // Adding the ways in order gives each one's upper bound, which the reference works out
    // independently of the table.
    running += sequences_by_lengths(lengths, words, budget,
                                    static_cast<int>(root.least + way));
    const auto top = static_cast<std::uint32_t>(running >> root.shift);
    EXPECT_EQ(table->tops[root.first_top + way], top) << way;
    const count_128 low_mask = (count_128{1} << root.shift) - 1U;
    // The two draws on either side of the bound. Each is split as settle_way takes it: the bits
    // from root.shift up as the draw's top, and the rest in `low`.
    for (const count_128 drawn : {running - 1, running}) {
      wide_count low{};
      low.limbs[0] = static_cast<std::uint64_t>(drawn & low_mask);
      low.limbs[1] = static_cast<std::uint64_t>((drawn & low_mask) >> 64U);
      const std::uint32_t settled =
          settle_way(*table, 0, words, budget,
                     static_cast<std::uint32_t>(drawn >> root.shift), low);
      // After the last way `running` is the whole count, a number no draw reaches, and the answer
      // expected is one past the last way.
      EXPECT_EQ(settled, drawn < running ? way : way + 1) << way;
    }
  }
  // The ways share out the sequences with none missing or counted twice.
  EXPECT_EQ(running, as_128(table->count));
  // So for the mixes, whose totals run up to the same count.
  ASSERT_GT(table->mix_count, 1U);
  ASSERT_GT(table->mix_shift, 0U);
  const count_128 low_mask = (count_128{1} << table->mix_shift) - 1U;
  for (std::uint32_t mix = 0; mix < table->mix_count; ++mix) {
    // These totals come from the table itself, not from the reference, so this loop checks only
    // that tops and totals agree with settle_mix; the comparison after it ties the last total to
    // the count.
    const count_128 total = as_128(table->mix_totals[mix]);
    EXPECT_EQ(table->mix_tops[mix], total >> table->mix_shift) << mix;
    for (const count_128 drawn : {total - 1, total}) {
      wide_count low{};
      low.limbs[0] = static_cast<std::uint64_t>(drawn & low_mask);
      low.limbs[1] = static_cast<std::uint64_t>((drawn & low_mask) >> 64U);
      EXPECT_EQ(settle_mix(
                    *table,
                    static_cast<std::uint32_t>(drawn >> table->mix_shift), low),
                drawn < total ? mix : mix + 1)
          << mix;
    }
  }
  EXPECT_EQ(as_128(table->mix_totals[table->mix_count - 1]),
            as_128(table->count));
}

TEST(FittingPassphrases, DrawEverySequenceThatFitsAndNoOther) {
  const std::vector<std::uint32_t> lengths = {0, 2, 3, 1, 2, 0, 1};
  const made_list made = list_of_lengths(lengths);
  keystream_generator generator{numbered_key(29)};
  const struct {
    std::uint32_t words;
    std::uint32_t budget;
  } rows[] = {{3, 4}, {3, 7}, {4, 9}, {3, 30}};
  for (const auto& row : rows) {
    // Drawing is tested on a table with mixes and on one without, and both must reach the same
    // sequences.
    for (const bool mixes : {true, false}) {
      length_table_problem problem{};
      const length_table* table =
          make_length_table(made.list, row.words, row.budget, problem, mixes);
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->mix_count > 0, mixes);
      const auto fitting = static_cast<std::size_t>(as_128(table->count));
      std::set<std::vector<std::uint32_t>> seen;
      // With 50 draws for each sequence, an even draw misses a given one with a chance of about
      // e^-50, and the fixed key makes the outcome the same on each run. Three words within 4
      // characters give 3 * 3! = 18 sequences, so 900 rounds; within 30 all 9 * 8 * 7 = 504 fit.
      for (std::size_t round = 0; round < 50 * fitting; ++round) {
        std::vector<std::uint32_t> picked(row.words);
        fitting_draw draw{};
        draw_fitting_words(*table, picked.data(), draw, generator);
        std::uint32_t characters = 0;
        for (const std::uint32_t word : picked) {
          // Asserted before the word is used to index `starts`.
          ASSERT_LT(word, made.list.count);
          characters += made.list.starts[word + 1] - made.list.starts[word];
        }
        ASSERT_LE(characters, row.budget);
        ASSERT_EQ(std::set<std::uint32_t>(picked.begin(), picked.end()).size(),
                  row.words)
            << "a word twice";
        seen.insert(picked);
      }
      // Each sequence in the set has been found to fit and to have distinct words, so a set of
      // this size holds all of them. This shows that each can be drawn, not that they are equally
      // likely.
      EXPECT_EQ(seen.size(), fitting) << row.words << " within " << row.budget;
    }
  }
}

}  // namespace
}  // namespace passmint
