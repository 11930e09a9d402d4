// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSPHRASE_H_
#define PASSMINT_COMPOSITION_PASSPHRASE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#include "composition/length_draw.h"
#include "composition/length_table.h"
#include "composition/secret_text.h"
#include "composition/uniform_index.h"
#include "composition/word_list.h"
#include "system/secret_memory.h"

namespace passmint {

inline constexpr int min_words = 3;
inline constexpr int max_words = 20;
static_assert(max_words == most_fitted_words);
inline constexpr std::size_t max_separator_length = 8;
inline constexpr std::string_view default_separator = "-";
inline constexpr std::uint32_t digit_values = 10;

// The longest passphrase of any list: the most words, each as long as a
// list's word may be, every separator as long as allowed, and the digit.
inline constexpr std::size_t all_separators_length =
    (max_words - 1) * max_separator_length;
inline constexpr std::size_t max_passphrase_length =
    max_words * longest_word_size + all_separators_length + 1;
static_assert(max_separator_length <= word_read_width);

// Why a separator cannot be used, if it cannot.
enum class separator_problem {
  none,
  too_long,       // more than max_separator_length characters
  not_printable,  // a character that is not printable ASCII (space to ~)
  letter,         // a letter, which would let words run into each other
};

// The first problem of `separator`, or separator_problem::none. Any
// printable ASCII without letters, from none at all up to
// max_separator_length characters, is a separator.
separator_problem check_separator(std::string_view separator);

// What a passphrase is made of.
struct passphrase_settings {
  int words;                                       // min_words to max_words
  std::string_view separator = default_separator;  // check_separator's none
  bool capitalize = false;  // each word begins with a capital letter
  bool with_digit = false;  // one digit follows one of the words
  // The words, as written: null for the built-in list (its capitalized
  // form with `capitalize`), or a list that read_word_list read for these
  // settings, which outlives them.
  const word_list* list = nullptr;
  // Only passphrases of at most some number of characters: null for any,
  // or a table that fit_passphrases made for these settings, which
  // outlives them.
  const length_table* fitting = nullptr;
};

// The list that passphrases of `settings` draw their words from.
inline word_list words_of(const passphrase_settings& settings) {
  return settings.list != nullptr ? *settings.list
                                  : built_in_words(settings.capitalize);
}

// The bytes of the longest passphrase of `settings`, at most
// max_passphrase_length.
std::size_t longest_passphrase(const passphrase_settings& settings);

// The characters (code points) of the shortest passphrase of `settings`:
// its shortest words, the separators and the digit.
std::size_t shortest_passphrase(const passphrase_settings& settings);

// What a limit of `max_length` characters makes of passphrases of
// `settings`: the table they are drawn by (settings.fitting), or why there
// is none: none of them fits (`shortest` says how short the shortest is),
// or counting them all would take too large a table. The table lives in
// static storage until the next call.
struct passphrase_fit {
  length_table_problem problem = length_table_problem::none;
  std::size_t shortest = 0;
  const length_table* table = nullptr;
};
passphrase_fit fit_passphrases(const passphrase_settings& settings,
                               std::size_t max_length);

// A passphrase's characters, wiped when the value goes away; words are
// copied word_read_width bytes at a time, so the buffer has room for that
// much past the longest passphrase.
using passphrase_text = secret_text<max_passphrase_length + word_read_width>;

// What composing passphrases of one settings needs, worked out once for any
// number of them: the list, the separator as one fixed-width move, and how
// many of the words' indices one word of the generator gives. The words and
// the digit of the passphrase last made stay in `picked`, `digit_draw` and
// `fitted` until the value goes away, which wipes them.
struct passphrase_plan {
  explicit passphrase_plan(const passphrase_settings& settings);
  passphrase_plan(const passphrase_plan&) = delete;
  passphrase_plan& operator=(const passphrase_plan&) = delete;
  ~passphrase_plan();

  word_list list;
  const length_table* fitting;
  std::uint32_t words;
  bool with_digit;
  std::array<char, max_separator_length> separator;
  std::size_t separator_length;
  // The longest passphrase these settings make, in bytes.
  std::size_t longest;
  // Indices below list.count drawn from one word: indices_per_word bounds
  // of list.count in each batch.
  std::uint32_t indices_per_word;
  index_batch batch;
  std::array<std::uint32_t, max_words> picked;
  std::uint32_t digit_draw;  // the digit and the word it follows
  fitting_draw fitted;       // how they were drawn, with a fitting table
};

// Writes a passphrase of plan's settings, drawn with `generator`, whose
// words are 32 bits, at `destination` and returns its length, at most
// plan.longest; it may write up to word_read_width - 1 bytes after it.
//
// Every sequence of distinct words is equally likely (of those that fit
// within the characters of settings.fitting, if it is set), and with a
// digit each of the ten digits, after each of the words, is equally likely
// too.
//
// No two such passphrases of the same settings read alike, so counting the
// draws counts the texts, and passphrase_bits is the strength of the text.
// Every word is letters only (with combining marks after a letter), the
// separator holds no letter, and the digit is none; no word begins with a
// mark, nor with a letter that Unicode's composed form would join to the
// one before, so words that follow each other stay apart in that form too.
// - With a separator of one character or more, the words are the text's
//   runs of letters: each word is one, and what stands between two words
//   (the separator, or the digit and the separator) is not empty and holds
//   no letter, so the words and their order are read off the text. After
//   each word but the last stands either the separator or the digit and
//   the separator, after the last nothing or the digit: the one place with
//   a character more names the word the digit follows, and that character
//   is the digit.
// - With the empty separator the digit, if there is one, is the only
//   character that is not a letter. Without it the text is the words glued
//   together, which reads only one way because no word of the list, as
//   written, begins another (read_word_list refuses such a list for the
//   empty separator, and the built-in list has none): the first word is
//   the one word the text begins with, the second the one word the rest
//   begins with, and so on. The digit stood where a word ends, and each
//   word ends at another place, so its place names the word.
// The list holds the words as written, capitals included, so all of this
// holds of them as they are. tests/passphrase_test.cpp reads passphrases
// of every kind of separator back in all the ways the whole list allows,
// and finds one.
template <std::uniform_random_bit_generator G>
std::size_t compose_passphrase_into(passphrase_plan& plan, char* destination,
                                    G& generator);

// A passphrase of settings.words distinct words of words_of(settings),
// joined by settings.separator, drawn with `generator` as
// compose_passphrase_into draws it. The settings must be as
// passphrase_settings says.
template <std::uniform_random_bit_generator G>
passphrase_text compose_passphrase(const passphrase_settings& settings,
                                   G& generator);

// --- implementation ---

namespace passphrase_drawing {

// Fills plan.picked with distinct words of the whole list, every sequence
// equally likely.
template <std::uniform_random_bit_generator G>
void draw_any_words(passphrase_plan& plan, G& generator) {
  constexpr int bits = word_bits<G>();
  static_assert(bits == 32, "passphrase_plan batches indices for 32-bit words");
  const std::uint32_t words = plan.words;
  const std::uint32_t count = plan.list.count;
  std::uint32_t* const picked = plan.picked.data();
  // A stream of indices, each uniform below count and independent of the
  // others: the indices of one word of the generator are the digits of a
  // number uniform below count^indices_per_word (uniform_index.h says why).
  // A word already taken is drawn again. Every draw is uniform over the
  // whole list, so the first one that lands on a word not yet taken is
  // uniform over the count - i words left, whatever came before: every
  // sequence of distinct words is equally likely, exactly. Indices left in
  // the last word are not used, which changes nothing of the others.
  std::uint64_t batch = 0;
  std::uint32_t left_in_batch = 0;
  for (std::uint32_t i = 0; i < words;) {
    if (left_in_batch == 0) {
      batch = draw_batch(generator, plan.batch);
      left_in_batch = plan.indices_per_word;
    }
    --left_in_batch;
    // The word is kept when the first of the words picked that it equals
    // is itself, the one just put in place i.
    const auto index =
        static_cast<std::uint32_t>(take_index<bits>(batch, count));
    picked[i] = index;
    std::uint32_t first = 0;
    while (picked[first] != index) {
      ++first;
    }
    i += first == i ? 1 : 0;
  }
}

}  // namespace passphrase_drawing

template <std::uniform_random_bit_generator G>
std::size_t compose_passphrase_into(passphrase_plan& plan, char* destination,
                                    G& generator) {
  const std::uint32_t words = plan.words;
  const std::uint32_t* const picked = plan.picked.data();
  if (plan.fitting != nullptr) {
    draw_fitting_words(*plan.fitting, plan.picked.data(), plan.fitted,
                       generator);
  } else {
    passphrase_drawing::draw_any_words(plan, generator);
  }
  // One draw of 10 n equally likely outcomes picks the digit and, apart
  // from it, the word it follows; without a digit no word is followed.
  std::uint32_t digit_word = words;
  if (plan.with_digit) {
    plan.digit_draw = uniform_index(generator, digit_values * words);
    digit_word = plan.digit_draw / digit_values;
  }

  // Each word is copied in moves of word_read_width bytes, and each
  // separator in one move of max_separator_length; what they write past
  // their end is overwritten by what follows or lies past the passphrase.
  // So a word of the built-in list takes one move instead of a call to
  // memcpy.
  const char* const letters = plan.list.letters;
  const std::uint32_t* const starts = plan.list.starts;
  char* out = destination;
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) {
      std::memcpy(out, plan.separator.data(), max_separator_length);
      out += plan.separator_length;
    }
    const std::uint32_t start = starts[picked[i]];
    const std::uint32_t size = starts[picked[i] + 1] - start;
    std::uint32_t copied = 0;
    do {
      std::memcpy(out + copied, letters + start + copied, word_read_width);
      copied += word_read_width;
    } while (copied < size);
    out += size;
    if (i == digit_word) {
      *out++ = static_cast<char>('0' + plan.digit_draw % digit_values);
    }
  }
  return static_cast<std::size_t>(out - destination);
}

template <std::uniform_random_bit_generator G>
passphrase_text compose_passphrase(const passphrase_settings& settings,
                                   G& generator) {
  passphrase_plan plan(settings);
  passphrase_text text;
  text.length =
      compose_passphrase_into(plan, text.characters.data(), generator);
  return text;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSPHRASE_H_
