// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_LENGTH_TABLE_H_
#define PASSMINT_COMPOSITION_LENGTH_TABLE_H_

// Sequences of distinct words whose characters add up to at most a budget
// (--max-length, less the separators and the digit): how many there are,
// exactly, and the table a draw of one of them, each equally likely, goes
// by (length_draw.h).
//
// A sequence of m distinct words is counted by its words' lengths. The
// words of one length c, n_c of them, form a class; the classes are taken
// shortest first. The sequences of m words from class j and the longer ones
// within b characters number
//
//   f(j, m, b) = sum over k of C(m, k) * n_j (n_j - 1) ... (n_j - k + 1)
//                              * f(j + 1, m - k, b - k c_j),
//
// k words of class j at k of the m places, in any order, and the rest from
// the longer classes. Two bounds keep the table small: with fewer than the
// m shortest words' characters left nothing fits (f = 0), and with the m
// longest words' characters or more everything does (f is the number of
// ordered choices of m of the words left). The table holds f for the
// states between, with, for each, the share of each k as the top 31 bits of
// its running total. Where the sequences come in few mixes of lengths (how
// many words of each), it also holds every mix and its share, so that a
// draw takes one at once instead of class by class.

#include <array>
#include <cstddef>
#include <cstdint>

#include "composition/wide_count.h"
#include "composition/word_list.h"

namespace passmint {

// The most words a sequence may have: passphrase.h's max_words.
inline constexpr std::uint32_t most_fitted_words = 20;
// The most classes: one for each length up to the longest word's bytes.
inline constexpr std::uint32_t most_length_classes = longest_word_size;
// The most states the table counts, and the most numbers of words they may
// take all together: 4 MiB of counts and 4 MiB of their shares. The
// built-in list needs at most some 3,300 states (20 words); a list of a
// thousand words of each length from 1 to 40 characters some 31,000 for 20
// words within 200 characters, and more than the table holds within 400.
inline constexpr std::uint32_t most_length_states = std::uint32_t{1} << 16U;
inline constexpr std::uint32_t most_length_ways = std::uint32_t{1} << 20U;

// The most mixes a table lists; with more, a draw goes class by class.
// Four words of the built-in list within 20 characters come in 18; ten
// within 69, more.
inline constexpr std::uint32_t most_mixes = 1024;

// The words of one length, which the list holds side by side.
struct length_class {
  std::uint32_t first;       // the index of its first word
  std::uint32_t words;       // how many it has
  std::uint32_t characters;  // each one's length
};

// A class with some words still to place and some characters left, in which
// several numbers of the class's words fit: from `least` on, `ways` of them.
// tops[first_top + i] is the sequences of the first i + 1 ways together,
// divided by 2^shift, which leaves the total below 2^31.
struct length_state {
  std::uint32_t first_top;
  std::uint16_t shift;
  std::uint8_t least;
  std::uint8_t ways;
};

// Where a class's states of m words left lie: those from `lowest` up to
// `beyond` characters left, from states[first] on. From all_fit_from[m]
// characters on every choice fits, and no state is needed.
struct state_window {
  std::uint32_t first;
  std::uint32_t lowest;
  std::uint32_t beyond;
};

// A mix: for each word, the first index of the class it is drawn from and
// the bound of its draw in Floyd's way of picking k distinct words of n
// (k draws, below n - k + 1 up to n), the words of each class together.
struct length_mix {
  std::array<std::uint32_t, most_fitted_words> firsts;
  std::array<std::uint32_t, most_fitted_words> bounds;
};

struct length_table {
  word_list list;
  std::uint32_t words;
  std::uint32_t budget;  // of characters, for the words together
  std::uint32_t class_count;
  std::array<length_class, most_length_classes> classes;
  std::array<std::array<state_window, most_fitted_words + 1>,
             most_length_classes>
      windows;
  // The characters of the m longest words of the list, and of the m
  // shortest of class j and the longer ones (where it has m).
  std::array<std::uint32_t, most_fitted_words + 1> all_fit_from;
  std::array<std::array<std::uint32_t, most_fitted_words + 1>,
             most_length_classes>
      least_from;
  // Ordered choices of m of the words of class j and the longer ones, and
  // of k of the words of class j.
  std::array<std::array<wide_count, most_fitted_words + 1>, most_length_classes>
      rest_choices;
  std::array<std::array<wide_count, most_fitted_words + 1>, most_length_classes>
      class_choices;
  std::array<length_state, most_length_states> states;
  std::array<wide_count, most_length_states> state_counts;  // f, exactly
  std::array<std::uint32_t, most_length_ways> tops;
  wide_count count;  // the sequences that fit
  // The mixes, none when there are too many: their running totals, exactly
  // and as tops at mix_shift, in the order of the mixes.
  std::uint32_t mix_count;
  std::uint16_t mix_shift;
  std::array<length_mix, most_mixes> mixes;
  std::array<wide_count, most_mixes> mix_totals;
  std::array<std::uint32_t, most_mixes> mix_tops;
};

// Why no table can be made.
enum class length_table_problem : std::uint8_t {
  none,
  none_fits,  // not even the shortest words fit the budget
  too_large,  // more states or ways than the table holds
};

// The characters of the `words` shortest words of `list`, together: the
// least budget anything fits in. `words` is at most list.count.
std::uint32_t shortest_words(const word_list& list, std::uint32_t words);

// Makes the table of sequences of `words` distinct words of `list`, at most
// most_fitted_words of them and no more than the list holds, within
// `budget` characters, with its mixes if they are few and `mixes` allows
// (the tests draw both ways). The table lives in static storage until the
// next call; null, with `problem` set, when there is none. Nothing in it is
// a secret: it follows from the list and the numbers alone.
const length_table* make_length_table(const word_list& list,
                                      std::uint32_t words, std::uint32_t budget,
                                      length_table_problem& problem,
                                      bool mixes = true);

// Which way of the state of class `j` with `left` words and `characters`
// left the number t * 2^shift + low falls in, exactly: the first whose
// running total exceeds it, or the state's count of ways when none does.
// For a draw whose top t equals a way's top (length_draw.h).
std::uint32_t settle_way(const length_table& table, std::uint32_t j,
                         std::uint32_t left, std::uint32_t characters,
                         std::uint32_t t, const wide_count& low);

// Which mix the number t * 2^mix_shift + low falls in, exactly, or
// mix_count when it is past the last.
std::uint32_t settle_mix(const length_table& table, std::uint32_t t,
                         const wide_count& low);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_LENGTH_TABLE_H_
