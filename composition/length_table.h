// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_LENGTH_TABLE_H_
#define PASSMINT_COMPOSITION_LENGTH_TABLE_H_

// Sequences of distinct words whose characters add up to at most a budget
// (--max-length, less the separators and the digit): how many there are,
// exactly, and how to draw one of them, each equally likely.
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
// its running total; a draw walks the classes, takes k words of each in
// proportion, picks them uniformly and shuffles the whole: every fitting
// sequence equally likely.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "composition/uniform_index.h"
#include "composition/wide_count.h"
#include "composition/word_list.h"
#include "system/secret_memory.h"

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
// `budget` characters. The table lives in static storage until the next
// call; null, with `problem` set, when there is none. Nothing in it is a
// secret: it follows from the list and the numbers alone.
const length_table* make_length_table(const word_list& list,
                                      std::uint32_t words, std::uint32_t budget,
                                      length_table_problem& problem);

// Fills picked[0 .. table.words) with the indices of a sequence of distinct
// words of table.list within table.budget characters, drawn with
// `generator`, whose words are 32 bits: every such sequence equally likely.
template <std::uniform_random_bit_generator G>
void draw_fitting_words(const length_table& table, std::uint32_t* picked,
                        G& generator);

// --- implementation ---

// Which way of `state`, of class `j` with `left` words and `characters`
// left, the number t * 2^shift + low falls in, exactly: the first whose
// running total exceeds it, or state.ways when none does. For a draw whose
// top t equals a running total's top.
std::uint32_t settle_way(const length_table& table, std::uint32_t j,
                         std::uint32_t left, std::uint32_t characters,
                         std::uint32_t t, const wide_count& low);

namespace length_drawing {

// Puts `k` distinct indices from first up to first + n at `out`, each set
// of them equally likely (Floyd's algorithm: k draws, none rejected).
template <std::uniform_random_bit_generator G>
void draw_distinct(std::uint32_t* out, std::uint32_t first, std::uint32_t n,
                   std::uint32_t k, G& generator) {
  std::uint32_t drawn = 0;
  for (std::uint32_t i = n - k; i < n; ++i) {
    std::uint32_t pick = first + uniform_index(generator, i + 1);
    for (std::uint32_t d = 0; d < drawn; ++d) {
      pick = out[d] == pick ? first + i : pick;
    }
    out[drawn++] = pick;
  }
}

// The number of the class's words that `state` takes, in proportion to
// the sequences each number leaves.
template <std::uniform_random_bit_generator G>
std::uint32_t draw_way(const length_table& table, const length_state& state,
                       std::uint32_t j, std::uint32_t left,
                       std::uint32_t characters, G& generator) {
  constexpr std::uint32_t limb_bits = 64;
  const std::uint32_t* const tops = table.tops.data() + state.first_top;
  const std::uint32_t last = tops[state.ways - 1];
  if (state.shift == 0) {
    // The running totals themselves: the first beyond a number below the
    // total.
    const std::uint32_t drawn = uniform_index(generator, last);
    std::uint32_t way = 0;
    while (tops[way] <= drawn) {
      ++way;
    }
    return way;
  }
  // The top of a number below (last + 1) * 2^shift, past the total by less
  // than 2^shift: a way is settled by it unless it equals the way's top,
  // once in some 2^30 draws, when the bits below settle it exactly. A number
  // past the total is drawn again.
  for (;;) {
    const std::uint32_t t = uniform_index(generator, last + 1);
    std::uint32_t way = 0;
    while (tops[way] < t) {
      ++way;
    }
    if (tops[way] > t) {
      return way;
    }
    wide_count low{};
    for (std::uint32_t bit = 0; bit < state.shift; bit += 32) {
      low.limbs[bit / limb_bits] |= std::uint64_t{generator() - G::min()}
                                    << (bit % limb_bits);
    }
    const std::uint32_t past = state.shift % limb_bits;
    if (past != 0) {
      low.limbs[state.shift / limb_bits] &= (std::uint64_t{1} << past) - 1U;
    }
    way = settle_way(table, j, left, characters, t, low);
    wipe_memory(&low, sizeof low);
    if (way < state.ways) {
      return way;
    }
  }
}

}  // namespace length_drawing

template <std::uniform_random_bit_generator G>
void draw_fitting_words(const length_table& table, std::uint32_t* picked,
                        G& generator) {
  static_assert(word_bits<G>() == 32, "shares are drawn from 32-bit words");
  std::uint32_t left = table.words;
  std::uint32_t characters = table.budget;
  std::uint32_t* out = picked;
  for (std::uint32_t j = 0; left > 0; ++j) {
    const length_class& lengths = table.classes[j];
    if (characters >= table.all_fit_from[left]) {
      // Any of the words of this class and the longer ones fit.
      length_drawing::draw_distinct(out, lengths.first,
                                    table.list.count - lengths.first, left,
                                    generator);
      break;
    }
    const state_window& window = table.windows[j][left];
    const length_state& state =
        table.states[window.first + characters - window.lowest];
    const std::uint32_t taken =
        state.least + (state.ways > 1
                           ? length_drawing::draw_way(table, state, j, left,
                                                      characters, generator)
                           : 0);
    length_drawing::draw_distinct(out, lengths.first, lengths.words, taken,
                                  generator);
    out += taken;
    left -= taken;
    characters -= taken * lengths.characters;
  }
  // The words of each class stand apart from the others': a uniform order
  // of all of them (Fisher-Yates) makes every sequence equally likely.
  for (std::uint32_t i = table.words - 1; i > 0; --i) {
    const std::uint32_t other = uniform_index(generator, i + 1);
    const std::uint32_t word = picked[i];
    picked[i] = picked[other];
    picked[other] = word;
  }
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_LENGTH_TABLE_H_
