// SPDX-License-Identifier: ISC
#include "composition/length_table.h"

#include <algorithm>

#include "system/secret_memory.h"

namespace passmint {
namespace {

constexpr std::size_t limb_bits = 64;

// Ways to place k of m words: C(m, k), for m up to most_fitted_words.
constexpr auto placements = [] {
  std::array<std::array<std::uint64_t, most_fitted_words + 1>,
             most_fitted_words + 1>
      ways{};
  for (std::uint32_t m = 0; m <= most_fitted_words; ++m) {
    ways[m][0] = 1;
    for (std::uint32_t k = 1; k <= m; ++k) {
      ways[m][k] = ways[m - 1][k - 1] + ways[m - 1][k];
    }
  }
  return ways;
}();

// A state's running totals keep this many bits at the top of its total.
constexpr std::size_t top_width = 31;

// Constant-initialized, so that it lies in untouched zero pages until a run
// makes a table.
constinit length_table table{};

// The words of class j and the longer ones.
std::uint32_t words_from(const length_table& t, std::uint32_t j) {
  return t.list.count - t.classes[j].first;
}

// Whether m distinct words of class j and the longer ones fit in
// `characters`: there are m of them, and the shortest fit.
bool fits(const length_table& t, std::uint32_t j, std::uint32_t m,
          std::uint32_t characters) {
  return m == 0 || (j < t.class_count && m <= words_from(t, j) &&
                    t.least_from[j][m] <= characters);
}

// f(j, m, characters). A state it is counted in is counted already.
wide_count sequences(const length_table& t, std::uint32_t j, std::uint32_t m,
                     std::uint32_t characters) {
  if (!fits(t, j, m, characters)) {
    return {};
  }
  if (m == 0) {
    return wide_of(1);
  }
  if (characters >= t.all_fit_from[m]) {
    return t.rest_choices[j][m];
  }
  const state_window& window = t.windows[j][m];
  return t.state_counts[window.first + characters - window.lowest];
}

// The sequences of f(j, m, characters) with k words of class j.
wide_count sequences_taking(const length_table& t, std::uint32_t j,
                            std::uint32_t m, std::uint32_t characters,
                            std::uint32_t k) {
  const std::uint32_t taken = k * t.classes[j].characters;
  if (k > m || k > t.classes[j].words || taken > characters) {
    return {};
  }
  wide_count ways = product_of(sequences(t, j + 1, m - k, characters - taken),
                               t.class_choices[j][k]);
  multiply_by(ways, placements[m][k]);
  return ways;
}

bool is_below(const wide_count& a, const wide_count& b) {
  for (std::size_t i = wide_limbs; i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) {
      return a.limbs[i] < b.limbs[i];
    }
  }
  return false;
}

// The low 32 bits of count / 2^shift.
std::uint32_t top_at(const wide_count& count, std::size_t shift) {
  const std::size_t limb = shift / limb_bits;
  const std::size_t offset = shift % limb_bits;
  std::uint64_t bits = count.limbs[limb] >> offset;
  if (offset != 0 && limb + 1 < wide_limbs) {
    bits |= count.limbs[limb + 1] << (limb_bits - offset);
  }
  return static_cast<std::uint32_t>(bits);
}

// Ordered choices of m of n things: n (n - 1) ... (n - m + 1).
wide_count ordered_choices(std::uint32_t n, std::uint32_t m) {
  wide_count ways = wide_of(1);
  for (std::uint32_t i = 0; i < m && i < n; ++i) {
    multiply_by(ways, n - i);
  }
  return m <= n ? ways : wide_count{};
}

// The classes, the shortest and longest choices, and the ordered choices
// the counts are made of.
void tabulate_classes(length_table& t) {
  const word_list& list = t.list;
  t.class_count = 0;
  for (std::uint32_t c = 1; c <= list.longest_characters; ++c) {
    const std::uint32_t first = list.length_starts[c];
    const std::uint32_t size = list.length_starts[c + 1] - first;
    if (size > 0) {
      t.classes[t.class_count++] = {first, size, c};
    }
  }
  // The words are laid out shortest first.
  const auto length_of = [&t](std::uint32_t word) {
    std::uint32_t j = 0;
    while (word >= t.classes[j].first + t.classes[j].words) {
      ++j;
    }
    return t.classes[j].characters;
  };
  t.all_fit_from[0] = 0;
  for (std::uint32_t m = 1; m <= t.words; ++m) {
    t.all_fit_from[m] = t.all_fit_from[m - 1] + length_of(list.count - m);
  }
  for (std::uint32_t j = 0; j < t.class_count; ++j) {
    t.least_from[j][0] = 0;
    for (std::uint32_t m = 1; m <= t.words && m <= words_from(t, j); ++m) {
      t.least_from[j][m] =
          t.least_from[j][m - 1] + length_of(t.classes[j].first + m - 1);
    }
    for (std::uint32_t m = 0; m <= t.words; ++m) {
      t.rest_choices[j][m] = ordered_choices(words_from(t, j), m);
      t.class_choices[j][m] = ordered_choices(t.classes[j].words, m);
    }
  }
}

// Lays out the states of class j with m words left after `states` of them,
// and adds their ways to `ways`. The places before class j take words of
// the shorter classes, at least the shortest of those, so at most the
// budget less theirs is left: a state above it is never reached.
void lay_out_window(length_table& t, std::uint32_t j, std::uint32_t m,
                    std::uint32_t& states, std::uint64_t& ways) {
  state_window& window = t.windows[j][m];
  window = {states, 0, 0};
  const std::uint32_t before = t.words - m;
  if (m > words_from(t, j) || before > t.classes[j].first ||
      t.least_from[0][before] > t.budget) {
    return;
  }
  window.lowest = t.least_from[j][m];
  window.beyond = std::max(
      window.lowest,
      std::min(t.all_fit_from[m], t.budget - t.least_from[0][before] + 1));
  states += window.beyond - window.lowest;
  for (std::uint32_t c = window.lowest; c < window.beyond; ++c) {
    for (std::uint32_t k = 0; k <= std::min(m, t.classes[j].words); ++k) {
      const std::uint32_t taken = k * t.classes[j].characters;
      ways += taken <= c && fits(t, j + 1, m - k, c - taken) ? 1U : 0U;
    }
  }
}

// Counts the state of class j with m words and `characters` left, its
// ways' tops from tops[first_top] on.
void count_state(length_table& t, std::uint32_t j, std::uint32_t m,
                 std::uint32_t characters, std::uint32_t& first_top) {
  const state_window& window = t.windows[j][m];
  const std::uint32_t index = window.first + characters - window.lowest;
  length_state& state = t.states[index];
  wide_count& total = t.state_counts[index];
  state = {first_top, 0, 0, 0};
  total = {};
  // The running totals, exactly, until the total tells their shift.
  std::array<wide_count, most_fitted_words + 1> running{};
  for (std::uint32_t k = 0; k <= std::min(m, t.classes[j].words); ++k) {
    const wide_count ways = sequences_taking(t, j, m, characters, k);
    if (ways == wide_count{}) {
      continue;
    }
    state.least = static_cast<std::uint8_t>(state.ways == 0 ? k : state.least);
    add_to(total, ways);
    running[state.ways++] = total;
  }
  const std::size_t length = bit_length(total);
  state.shift =
      static_cast<std::uint16_t>(length > top_width ? length - top_width : 0);
  for (std::uint32_t i = 0; i < state.ways; ++i) {
    t.tops[first_top + i] = top_at(running[i], state.shift);
  }
  first_top += state.ways;
}

// Adds the mix that the classes before `j` make with the counts in
// `taken`, and `left` words from class j and the longer ones, which fit
// whatever they are; false when the table has no room for it.
bool add_mix(length_table& t,
             const std::array<std::uint32_t, most_length_classes>& taken,
             std::uint32_t j, std::uint32_t left) {
  if (t.mix_count == most_mixes) {
    return false;
  }
  length_mix& mix = t.mixes[t.mix_count];
  wide_count sequences_of_mix = wide_of(1);
  std::uint32_t placed = 0;
  std::uint32_t places = t.words;
  for (std::uint32_t c = 0; c <= j && c < t.class_count; ++c) {
    const std::uint32_t k = c < j ? taken[c] : left;
    const std::uint32_t size =
        c < j ? t.classes[c].words : t.list.count - t.classes[c].first;
    // k of the places left, and k of the words in order.
    sequences_of_mix = product_of(sequences_of_mix, ordered_choices(size, k));
    multiply_by(sequences_of_mix, placements[places][k]);
    places -= k;
    for (std::uint32_t i = size - k; i < size; ++i) {
      mix.firsts[placed] = t.classes[c].first;
      mix.bounds[placed++] = i + 1;
    }
  }
  t.mix_totals[t.mix_count] =
      t.mix_count > 0 ? t.mix_totals[t.mix_count - 1] : wide_count{};
  add_to(t.mix_totals[t.mix_count], sequences_of_mix);
  ++t.mix_count;
  return true;
}

// Lists every mix, as the walk of draw_class_by_class would take them,
// class by class, without recursion; none when there are more than
// most_mixes.
void tabulate_mixes(length_table& t) {
  t.mix_count = 0;
  std::array<std::uint32_t, most_length_classes> taken{};
  // What the classes before j leave: words and characters.
  std::array<std::uint32_t, most_length_classes + 1> left{};
  std::array<std::uint32_t, most_length_classes + 1> characters{};
  std::array<std::uint32_t, most_length_classes> most_taken{};
  left[0] = t.words;
  characters[0] = t.budget;
  std::uint32_t j = 0;
  bool entering = true;
  for (;;) {
    bool descend = false;
    if (entering) {
      if (left[j] == 0 || characters[j] >= t.all_fit_from[left[j]]) {
        if (!add_mix(t, taken, j, left[j])) {
          t.mix_count = 0;
          return;
        }
      } else {
        const state_window& window = t.windows[j][left[j]];
        const length_state& state =
            t.states[window.first + characters[j] - window.lowest];
        taken[j] = state.least;
        most_taken[j] = state.least + state.ways - 1U;
        descend = true;
      }
    } else if (taken[j] < most_taken[j]) {
      ++taken[j];
      descend = true;
    }
    if (descend) {
      left[j + 1] = left[j] - taken[j];
      characters[j + 1] = characters[j] - taken[j] * t.classes[j].characters;
      ++j;
      entering = true;
    } else if (j == 0) {
      break;
    } else {
      --j;
      entering = false;
    }
  }
  const std::size_t length = bit_length(t.mix_totals[t.mix_count - 1]);
  t.mix_shift =
      static_cast<std::uint16_t>(length > top_width ? length - top_width : 0);
  for (std::uint32_t i = 0; i < t.mix_count; ++i) {
    t.mix_tops[i] = top_at(t.mix_totals[i], t.mix_shift);
  }
}

// top * 2^shift + low, for the low bits below 2^shift.
wide_count joined(std::uint32_t top, std::uint32_t shift,
                  const wide_count& low) {
  wide_count number = low;
  const std::size_t limb = shift / limb_bits;
  const std::size_t offset = shift % limb_bits;
  number.limbs[limb] |= std::uint64_t{top} << offset;
  if (offset > limb_bits - 32 && limb + 1 < wide_limbs) {
    number.limbs[limb + 1] |= std::uint64_t{top} >> (limb_bits - offset);
  }
  return number;
}

}  // namespace

std::uint32_t shortest_words(const word_list& list, std::uint32_t words) {
  std::uint32_t characters = 0;
  for (std::uint32_t c = 0; words > 0 && c <= list.longest_characters; ++c) {
    const std::uint32_t taken =
        std::min(words, list.length_starts[c + 1] - list.length_starts[c]);
    characters += taken * c;
    words -= taken;
  }
  return characters;
}

const length_table* make_length_table(const word_list& list,
                                      std::uint32_t words, std::uint32_t budget,
                                      length_table_problem& problem,
                                      bool mixes) {
  problem = length_table_problem::none;
  if (shortest_words(list, words) > budget) {
    problem = length_table_problem::none_fits;
    return nullptr;
  }
  length_table& t = table;
  t.list = list;
  t.words = words;
  tabulate_classes(t);
  // More characters than every choice takes are as many as that.
  t.budget = std::min(budget, t.all_fit_from[words]);
  std::uint32_t states = 0;
  std::uint64_t ways = 0;
  for (std::uint32_t j = 0; j < t.class_count; ++j) {
    for (std::uint32_t m = 1; m <= words; ++m) {
      lay_out_window(t, j, m, states, ways);
      if (states > most_length_states || ways > most_length_ways) {
        problem = length_table_problem::too_large;
        return nullptr;
      }
    }
  }
  // Longer classes first: a state counts on those of the next class.
  std::uint32_t first_top = 0;
  for (std::uint32_t j = t.class_count; j-- > 0;) {
    for (std::uint32_t m = 1; m <= words; ++m) {
      const state_window& window = t.windows[j][m];
      for (std::uint32_t c = window.lowest; c < window.beyond; ++c) {
        count_state(t, j, m, c, first_top);
      }
    }
  }
  t.count = sequences(t, 0, words, t.budget);
  t.mix_count = 0;
  if (mixes) {
    tabulate_mixes(t);
  }
  return &t;
}

std::uint32_t settle_way(const length_table& t, std::uint32_t j,
                         std::uint32_t left, std::uint32_t characters,
                         std::uint32_t top, const wide_count& low) {
  const state_window& window = t.windows[j][left];
  const length_state& state =
      t.states[window.first + characters - window.lowest];
  wide_count drawn = joined(top, state.shift, low);
  wide_count total{};
  std::uint32_t way = 0;
  for (; way < state.ways; ++way) {
    add_to(total, sequences_taking(t, j, left, characters, state.least + way));
    if (is_below(drawn, total)) {
      break;
    }
  }
  wipe_memory(&drawn, sizeof drawn);
  return way;
}

std::uint32_t settle_mix(const length_table& t, std::uint32_t top,
                         const wide_count& low) {
  wide_count drawn = joined(top, t.mix_shift, low);
  std::uint32_t mix = 0;
  while (mix < t.mix_count && !is_below(drawn, t.mix_totals[mix])) {
    ++mix;
  }
  wipe_memory(&drawn, sizeof drawn);
  return mix;
}

}  // namespace passmint
