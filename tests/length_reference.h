// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_LENGTH_REFERENCE_H_
#define PASSMINT_TESTS_LENGTH_REFERENCE_H_

// The tests' own count of sequences of distinct words within a budget of
// characters, to hold the length table to: a sum over how many words of
// each length a sequence takes, in 128-bit integers, sharing no code with
// composition/length_table.cpp.

#include <cstdint>
#include <functional>
#include <vector>

namespace passmint {

__extension__ using count_128 = unsigned __int128;

// Sequences of `words` distinct words within `budget` characters from a
// list of n[c] words of each length c: for k_c words of each length,
// words! / (k_1! k_2! ...) orders of the lengths times n_c (n_c - 1) ...
// (n_c - k_c + 1) words of each. With `first_taken`, only those with that
// many words of the shortest length the list has.
inline count_128 sequences_by_lengths(const std::vector<std::uint32_t>& n,
                                      std::uint32_t words, std::uint32_t budget,
                                      int first_taken = -1) {
  count_128 total = 0;
  const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t,
                           count_128, bool)>
      visit = [&](std::uint32_t c, std::uint32_t left, std::uint32_t characters,
                  count_128 ways, bool first) {
        if (left == 0) {
          total += ways;
          return;
        }
        if (c == n.size()) {
          return;
        }
        const bool counted = n[c] > 0;
        for (std::uint32_t k = 0; k <= left && k <= n[c]; ++k) {
          if (k * c > characters) {
            break;
          }
          if (counted && first && first_taken >= 0 &&
              k != static_cast<std::uint32_t>(first_taken)) {
            continue;
          }
          // The k places among those left, then the words in order.
          count_128 more = ways;
          for (std::uint32_t i = 0; i < k; ++i) {
            more = more * (left - i) / (i + 1) * (n[c] - i);
          }
          visit(c + 1, left - k, characters - k * c, more, first && !counted);
        }
      };
  visit(0, words, budget, 1, true);
  return total;
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_LENGTH_REFERENCE_H_
