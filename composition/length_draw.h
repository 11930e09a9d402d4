// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_LENGTH_DRAW_H_
#define PASSMINT_COMPOSITION_LENGTH_DRAW_H_

// Drawing a sequence of distinct words within a budget of characters by a
// length_table, each sequence that fits equally likely: how many words of
// each length, in proportion to the sequences that leaves (a mix at once,
// or class by class), then the words of each length as a set, each set
// equally likely, then a uniform order of them all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "composition/length_table.h"
#include "composition/uniform_index.h"
#include "composition/wide_count.h"
#include "system/secret_memory.h"

namespace passmint {

// What a draw works with besides the words it picks, left there for its
// owner to wipe: the indices it draws below which bounds, and the class
// each word is picked from.
// A word's pick and its place in the order, for each word.
inline constexpr std::size_t most_fitted_draws =
    std::size_t{2} * most_fitted_words;

struct fitting_draw {
  std::array<std::uint32_t, most_fitted_draws> bounds;
  std::array<std::uint32_t, most_fitted_draws> indices;
  std::array<std::uint32_t, most_fitted_words> firsts;
};

// Fills picked[0 .. table.words) with the indices of a sequence of distinct
// words of table.list within table.budget characters, drawn with
// `generator`, whose words are 32 bits: every such sequence equally likely.
template <std::uniform_random_bit_generator G>
void draw_fitting_words(const length_table& table, std::uint32_t* picked,
                        fitting_draw& draw, G& generator);

// --- implementation ---

namespace length_drawing {

// Indices go into one word of the generator while the product of their
// bounds stays within 1/16 of its range, so that fewer than one word in 16
// is drawn again.
inline constexpr std::uint64_t fullest_product =
    (std::uint64_t{1} << 32U) / 16U;

// A word for indices whose bounds multiply to `product`, rejected as
// draw_batch rejects it: the division that finds the threshold, 2^32 mod
// product, which is below the product, only when the low part of
// word * product falls below the product.
template <std::uniform_random_bit_generator G>
std::uint64_t draw_word_for(G& generator, std::uint64_t product) {
  constexpr std::uint64_t word_mask = 0xFFFFFFFFU;
  for (;;) {
    const auto word = static_cast<std::uint64_t>(generator() - G::min());
    const std::uint64_t low = (word * product) & word_mask;
    if (low >= product || low >= (word_mask + 1U) % product) {
      return word;
    }
  }
}

// indices[i] below bounds[i] for each of the `count`, uniform and
// independent: as many from one word as fit (uniform_index.h says why
// that is exact).
template <std::uniform_random_bit_generator G>
void draw_indices(const std::uint32_t* bounds, std::uint32_t* indices,
                  std::uint32_t count, G& generator) {
  for (std::uint32_t i = 0; i < count;) {
    std::uint64_t product = bounds[i];
    std::uint32_t end = i + 1;
    while (end < count && product * bounds[end] <= fullest_product) {
      product *= bounds[end++];
    }
    std::uint64_t word = draw_word_for(generator, product);
    for (; i < end; ++i) {
      indices[i] = static_cast<std::uint32_t>(take_index<32>(word, bounds[i]));
    }
  }
}

// A draw whose top t equals one of the running totals' tops at `shift`,
// settled by `shift` random bits below it: what settle(t, low) makes of
// it. Once in some 2^30 draws.
template <std::uniform_random_bit_generator G, typename Settle>
__attribute__((noinline)) std::uint32_t settle_tie(const Settle& settle,
                                                   std::uint32_t t,
                                                   std::uint32_t shift,
                                                   G& generator) {
  constexpr std::uint32_t limb_bits = 64;
  wide_count low{};
  for (std::uint32_t bit = 0; bit < shift; bit += 32) {
    low.limbs[bit / limb_bits] |= std::uint64_t{generator() - G::min()}
                                  << (bit % limb_bits);
  }
  const std::uint32_t past = shift % limb_bits;
  if (past != 0) {
    low.limbs[shift / limb_bits] &= (std::uint64_t{1} << past) - 1U;
  }
  const std::uint32_t found = settle(t, low);
  wipe_memory(&low, sizeof low);
  return found;
}

// The first of `count` running totals that a number drawn uniformly below
// the last one falls under, each so as likely as its share. The totals are
// given by their tops at `shift`, tops[i] = total_i / 2^shift, the last
// below 2^31: a drawn top settles it unless it equals one, then
// settle(t, low) does by the bits below (or gives `count` for a number past
// the last total, which is drawn again).
template <std::uniform_random_bit_generator G, typename Settle>
std::uint32_t draw_share(const std::uint32_t* tops, std::uint32_t count,
                         std::uint32_t shift, const Settle& settle,
                         G& generator) {
  const std::uint32_t last = tops[count - 1];
  if (shift == 0) {
    // The running totals themselves: the first beyond a number below the
    // last.
    const std::uint32_t drawn = uniform_index(generator, last);
    std::uint32_t found = 0;
    while (tops[found] <= drawn) {
      ++found;
    }
    return found;
  }
  // The top of a number below (last + 1) * 2^shift, past the total by less
  // than 2^shift.
  for (;;) {
    const std::uint32_t t = uniform_index(generator, last + 1);
    std::uint32_t found = 0;
    while (tops[found] < t) {
      ++found;
    }
    if (tops[found] > t) {
      return found;
    }
    found = settle_tie(settle, t, shift, generator);
    if (found < count) {
      return found;
    }
  }
}

// Walks the classes: at each, how many of its words, in proportion to the
// sequences each number leaves, until the words left fit whatever they
// are. Puts each word's class and bound into `draw`.
template <std::uniform_random_bit_generator G>
void draw_class_by_class(const length_table& table, fitting_draw& draw,
                         G& generator) {
  std::uint32_t left = table.words;
  std::uint32_t characters = table.budget;
  std::uint32_t placed = 0;
  for (std::uint32_t j = 0; left > 0; ++j) {
    const length_class& lengths = table.classes[j];
    std::uint32_t taken = left;
    std::uint32_t size = table.list.count - lengths.first;
    if (characters < table.all_fit_from[left]) {
      const state_window& window = table.windows[j][left];
      const length_state& state =
          table.states[window.first + characters - window.lowest];
      const auto settle = [&](std::uint32_t t, const wide_count& low) {
        return settle_way(table, j, left, characters, t, low);
      };
      taken = state.least +
              (state.ways > 1
                   ? draw_share(table.tops.data() + state.first_top, state.ways,
                                state.shift, settle, generator)
                   : 0);
      size = lengths.words;
    }
    // Otherwise any of the words of this class and the longer ones fit.
    for (std::uint32_t i = size - taken; i < size; ++i) {
      draw.bounds[placed] = i + 1;
      draw.firsts[placed++] = lengths.first;
    }
    left -= taken;
    characters -= taken * lengths.characters;
  }
}

}  // namespace length_drawing

template <std::uniform_random_bit_generator G>
void draw_fitting_words(const length_table& table, std::uint32_t* picked,
                        fitting_draw& draw, G& generator) {
  static_assert(word_bits<G>() == 32, "shares are drawn from 32-bit words");
  const std::uint32_t words = table.words;
  if (table.mix_count > 0) {
    const auto settle = [&table](std::uint32_t t, const wide_count& low) {
      return settle_mix(table, t, low);
    };
    const length_mix& mix = table.mixes[length_drawing::draw_share(
        table.mix_tops.data(), table.mix_count, table.mix_shift, settle,
        generator)];
    for (std::uint32_t w = 0; w < words; ++w) {
      draw.bounds[w] = mix.bounds[w];
      draw.firsts[w] = mix.firsts[w];
    }
  } else {
    length_drawing::draw_class_by_class(table, draw, generator);
  }
  // The bounds of a uniform order of all the words (Fisher-Yates) follow
  // theirs, and all are drawn together.
  for (std::uint32_t i = words - 1, at = words; i > 0; --i) {
    draw.bounds[at++] = i + 1;
  }
  length_drawing::draw_indices(draw.bounds.data(), draw.indices.data(),
                               2 * words - 1, generator);
  // Floyd's pick: the index drawn, unless an earlier word of the class took
  // it (a word of another class cannot be it), then the last of its bound,
  // which none took.
  for (std::uint32_t w = 0; w < words; ++w) {
    std::uint32_t pick = draw.firsts[w] + draw.indices[w];
    for (std::uint32_t earlier = 0; earlier < w; ++earlier) {
      pick =
          picked[earlier] == pick ? draw.firsts[w] + draw.bounds[w] - 1 : pick;
    }
    picked[w] = pick;
  }
  // The words of each class stand apart from the others', so a uniform
  // order of all of them makes every sequence equally likely.
  for (std::uint32_t i = words - 1, at = words; i > 0; --i, ++at) {
    const std::uint32_t other = draw.indices[at];
    const std::uint32_t word = picked[i];
    picked[i] = picked[other];
    picked[other] = word;
  }
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_LENGTH_DRAW_H_
