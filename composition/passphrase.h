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

#include "composition/secret_text.h"
#include "composition/uniform_index.h"
#include "composition/word_list.h"
#include "system/secret_memory.h"

namespace passmint {

inline constexpr int min_words = 3;
inline constexpr int max_words = 20;
inline constexpr std::size_t max_separator_length = 8;
inline constexpr std::string_view default_separator = "-";
inline constexpr std::uint32_t digit_values = 10;

// The longest passphrase: the most words, each as long as the longest,
// every separator as long as allowed, and the digit.
inline constexpr std::size_t all_separators_length =
    (max_words - 1) * max_separator_length;
inline constexpr std::size_t max_passphrase_length =
    max_words * longest_word_length + all_separators_length + 1;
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
  bool capitalize = false;  // each word begins with an uppercase letter
  bool with_digit = false;  // one digit follows one of the words
};

// A passphrase's characters, wiped when the value goes away; words and
// separators are copied word_read_width bytes at a time, so the buffer
// has room for that much past the longest passphrase.
using passphrase_text = secret_text<max_passphrase_length + word_read_width>;

// A passphrase of settings.words distinct words of the list, joined by
// settings.separator, drawn with `generator`: every sequence of distinct
// words equally likely, and with settings.with_digit one digit, each of the
// ten equally likely, after one of the words, each equally likely. The
// settings must be as passphrase_settings says.
//
// No two such passphrases of the same settings read alike, so counting the
// draws counts the texts, and passphrase_bits is the strength of the text.
// Every word is letters only, the separator holds no letter, and the digit
// is none.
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
//   together, which reads only one way because no word begins another: the
//   first word is the one word the text begins with, the second the one
//   word the rest begins with, and so on. The digit stood where a word ends,
//   and each word ends at another place, so its place names the word.
// Capital first letters change none of this, since words compare alike in
// either case. tests/passphrase_test.cpp reads passphrases of every kind of
// separator back in all the ways the whole list allows, and finds one.
template <std::uniform_random_bit_generator G>
passphrase_text compose_passphrase(const passphrase_settings& settings,
                                   G& generator);

// --- implementation ---

template <std::uniform_random_bit_generator G>
passphrase_text compose_passphrase(const passphrase_settings& settings,
                                   G& generator) {
  static_assert(generator_span<G>() >= word_count,
                "the generator must yield at least as many values as the "
                "list holds words");
  constexpr char capital_offset = 'a' - 'A';
  const auto words = static_cast<std::uint32_t>(settings.words);
  std::array<std::uint32_t, max_words> picked{};
  for (std::uint32_t i = 0; i < words; ++i) {
    // A word already taken is drawn again. Every draw is uniform over the
    // whole list, so the first one that lands on a word not yet taken is
    // uniform over the word_count - i words left, whatever came before:
    // every sequence of distinct words is equally likely, exactly.
    bool taken = true;
    while (taken) {
      picked[i] = uniform_index(generator, word_count);
      taken = false;
      for (std::uint32_t j = 0; j < i; ++j) {
        taken = taken || picked[j] == picked[i];
      }
    }
  }
  // One draw of 10 n equally likely outcomes picks the digit and, apart
  // from it, the word it follows; without a digit no word is followed.
  std::uint32_t digit_word = words;
  char digit = '0';
  if (settings.with_digit) {
    const std::uint32_t pick = uniform_index(generator, digit_values * words);
    digit = static_cast<char>('0' + pick % digit_values);
    digit_word = pick / digit_values;
  }

  // Each word and separator is copied as word_read_width bytes, of which
  // those past its end are overwritten by what follows or lie past the
  // passphrase: one fixed-width move instead of a call to memcpy.
  std::array<char, word_read_width> separator{};
  std::copy(settings.separator.begin(), settings.separator.end(),
            separator.begin());
  passphrase_text text;
  char* const out = text.characters.data();
  std::size_t length = 0;
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) {
      std::memcpy(out + length, separator.data(), word_read_width);
      length += settings.separator.size();
    }
    const std::uint16_t start = word_starts[picked[i]];
    std::memcpy(out + length, word_letters + start, word_read_width);
    if (settings.capitalize) {
      out[length] = static_cast<char>(out[length] - capital_offset);
    }
    length += static_cast<std::size_t>(word_starts[picked[i] + 1] - start);
    if (i == digit_word) {
      out[length++] = digit;
    }
  }
  text.length = length;
  wipe_memory(picked.data(), sizeof picked);
  wipe_memory(&digit, sizeof digit);
  return text;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSPHRASE_H_
