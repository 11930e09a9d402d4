// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_WORD_LIST_READER_H_
#define PASSMINT_COMPOSITION_WORD_LIST_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "composition/passphrase.h"
#include "composition/word_list.h"

namespace passmint {

// The largest list file read, and the most words a list may hold. A reader
// of a file gives read_word_list up to one byte more, so that a larger file
// is told apart from one of exactly this size.
inline constexpr std::size_t max_word_list_size = std::size_t{4} << 20U;
inline constexpr std::uint32_t max_list_words = std::uint32_t{1} << 20U;
// The fewest words a list must hold: 10 bits a word at least, so that
// passphrases of a few words are not guessed in a few thousand tries. EFF's
// short lists (1,296 words) have room to spare.
inline constexpr std::uint32_t min_list_words = 1024;
static_assert(min_list_words >= max_words,
              "a list too small to be refused must hold enough words for "
              "the longest passphrase, none twice");

// Why a list cannot make sound passphrases, if it cannot: each a usage
// error. `line` and `other_line` in word_list_reading say where.
enum class word_list_problem : std::uint8_t {
  none,
  too_large,          // more than max_word_list_size bytes
  not_utf8,           // line: bytes that are not UTF-8
  number_missing,     // line: a word without a number; other_line has one
  number_unexpected,  // line: a number before the word; other_line has none
  no_word,            // line: a number and nothing after it
  too_long,           // line: a word of more than longest_word_size bytes
  twice,              // line: the same word as other_line, as written
  begins_another,     // line: its word begins the word of other_line, and
                      // the separator is empty
  too_many,           // more than max_list_words words
  too_few,            // fewer than min_list_words words to draw from
};

// What read_word_list made of a list.
struct word_list_reading {
  word_list_problem problem = word_list_problem::none;
  std::size_t line = 0;        // numbered from 1
  std::size_t other_line = 0;  // for number_*, twice, begins_another
  // Why `line` and `other_line` hold the same word although their bytes
  // differ: their composed forms (NFC) are the same, or their capitals.
  bool same_once_composed = false;
  bool same_once_capitalized = false;
  // The words kept, which make the list.
  std::uint32_t kept = 0;
  // Words left out for holding something else than letters (a hyphen, a
  // space, a digit...), or for beginning with other than a letter, and the
  // line of the first of them.
  std::uint32_t left_out = 0;
  std::size_t first_left_out = 0;
  word_list list{};  // when problem is none
};

// Reads a word list from the bytes of a file: UTF-8 text (a byte-order
// mark at the start is skipped), one word a line, or each word after a
// number and white space as the EFF and diceware files have it (`11111\t
// abacus`), the same form on every line; lines end in LF or CR LF, white
// space around a word, blank lines and a missing last line end do not
// matter. The words are kept as the passphrases of `settings` write them:
// in their composed form (NFC), their first letter in title case when
// settings.capitalize. A word that, so written, holds other than letters
// and combining marks, or begins with other than a letter that joins
// nothing before it (text/word_forms.h), is left out; every other fault is
// a problem, the first one met. No word twice, and with an empty separator
// no word the beginning of another. The list lives in static storage until
// the next call; the words are no secret.
word_list_reading read_word_list(std::string_view bytes,
                                 const passphrase_settings& settings);

// Writes what is wrong with the list that `reading` holds, without a line
// end, into `out` ("line 12: not UTF-8"), and returns its size; empty for
// no problem. The command puts the file's name before it.
std::size_t describe_word_list_problem(const word_list_reading& reading,
                                       std::span<char> out);

// Writes the note about the words left out into `out` ("left out 4 words
// that are not letters only, the first on line 2176") and returns its size;
// empty when none was. The command writes it to standard error, after the
// file's name.
std::size_t describe_words_left_out(const word_list_reading& reading,
                                    std::span<char> out);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_WORD_LIST_READER_H_
