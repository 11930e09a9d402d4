// SPDX-License-Identifier: ISC
// Reads its input as a small word list by its lengths (how many words of
// each), a number of words and a budget of characters, makes the table of
// the sequences that fit, with its mixes or without, and holds it to the
// tests' own count (tests/length_reference.h): the same count, a table
// exactly when something fits, the running totals of its mixes and states
// ending at the count, and draws that are distinct words within the budget.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/length_draw.h"
#include "composition/length_table.h"
#include "tests/length_reference.h"

namespace {

using passmint::count_128;

void check(bool holds, const char* what) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "length table: %s\n", what);
  std::abort();
}

count_128 as_128(const passmint::wide_count& count) {
  for (std::size_t i = 2; i < passmint::wide_limbs; ++i) {
    check(count.limbs[i] == 0, "a count beyond 128 bits");
  }
  return count_128{count.limbs[1]} << 64U | count.limbs[0];
}

// Lists of up to 12 lengths and 30 words of each: counts within 128 bits.
constexpr std::size_t most_lengths = 12;
constexpr std::uint32_t most_of_a_length = 30;
constexpr std::uint32_t most_words = 6;
constexpr std::uint32_t most_budget = 80;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  constexpr std::size_t header = 3;
  if (size < header + 1) {
    return 0;
  }
  const std::uint32_t words = 1U + data[0] % most_words;
  const std::uint32_t budget = data[1] % most_budget;
  const bool mixes = (data[2] & 1U) != 0;
  // n[c] words of c characters, c from 1 on; word i of a length is i in
  // letters, so the words are distinct.
  std::vector<std::uint32_t> n(1, 0);
  std::size_t at = header;
  for (; at < size && n.size() <= most_lengths; ++at) {
    n.push_back(data[at] % (most_of_a_length + 1));
  }
  std::string letters;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> length_starts;
  for (std::uint32_t c = 0; c < n.size(); ++c) {
    length_starts.push_back(static_cast<std::uint32_t>(starts.size()));
    for (std::uint32_t i = 0; i < n[c]; ++i) {
      starts.push_back(static_cast<std::uint32_t>(letters.size()));
      for (std::uint32_t place = 0, rest = i; place < c; ++place, rest /= 26) {
        letters += static_cast<char>('a' + rest % 26);
      }
    }
  }
  length_starts.push_back(static_cast<std::uint32_t>(starts.size()));
  starts.push_back(static_cast<std::uint32_t>(letters.size()));
  letters.append(passmint::word_read_width, '\0');
  const auto count = static_cast<std::uint32_t>(starts.size() - 1);
  if (count < words) {
    return 0;
  }
  const auto longest = static_cast<std::uint32_t>(n.size() - 1);
  const passmint::word_list list{letters.data(), starts.data(),        count,
                                 longest,        length_starts.data(), longest};

  const count_128 expected = passmint::sequences_by_lengths(n, words, budget);
  passmint::length_table_problem problem{};
  const passmint::length_table* table =
      passmint::make_length_table(list, words, budget, problem, mixes);
  check((table == nullptr) == (expected == 0), "a table exactly when any fits");
  check(
      (problem == passmint::length_table_problem::none_fits) == (expected == 0),
      "none fits exactly when none does");
  check((passmint::shortest_words(list, words) > budget) == (expected == 0),
        "the shortest words fit exactly when any sequence does");
  if (table == nullptr) {
    return 0;
  }
  check(as_128(table->count) == expected, "a count other than the reference");
  check(mixes || table->mix_count == 0, "mixes where none are allowed");
  if (table->mix_count > 0) {
    check(as_128(table->mix_totals[table->mix_count - 1]) == expected,
          "mixes that do not add up to the count");
  }

  // Draws keyed by the input: distinct words within the budget.
  std::array<unsigned char, passmint::generator_key_size> key{};
  for (std::size_t i = 0; i < size; ++i) {
    key[i % key.size()] ^= data[i];
  }
  passmint::keystream_generator generator{key};
  std::array<std::uint32_t, most_words> picked{};
  passmint::fitting_draw draw{};
  for (int round = 0; round < 16; ++round) {
    passmint::draw_fitting_words(*table, picked.data(), draw, generator);
    std::uint32_t characters = 0;
    for (std::uint32_t w = 0; w < words; ++w) {
      check(picked[w] < count, "a word not of the list");
      characters += starts[picked[w] + 1] - starts[picked[w]];
      check(std::count(picked.begin(), picked.begin() + words, picked[w]) == 1,
            "a word twice");
    }
    check(characters <= budget, "a sequence that does not fit");
  }
  return 0;
}
