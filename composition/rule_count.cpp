// SPDX-License-Identifier: ISC
#include "composition/rule_count.h"

namespace passmint {
namespace {

// The most characters there are: printable ASCII without the space.
constexpr std::size_t most_characters = 94;
// Characters in a row by code within a-z, A-Z or 0-9 form a chain; the
// longest is a to z, and the letters and digits hold 62 such characters.
constexpr std::size_t longest_chain = 26;
constexpr std::size_t chained_characters = 62;
// A long block holds at least two characters.
constexpr std::size_t most_chain_blocks = longest_chain / 2;
constexpr std::size_t most_long_blocks = chained_characters / 2;

constexpr std::array<std::array<char, 2>, 3> chain_ranges{
    {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}}};

// Factorials up to 94!, made once.
const wide_count& factorial(std::size_t n) {
  static std::array<wide_count, most_characters + 1> table{};
  if (table[0].limbs[0] == 0) {
    table[0] = wide_of(1);
    for (std::size_t i = 1; i < table.size(); ++i) {
      table[i] = table[i - 1];
      multiply_by(table[i], i);
    }
  }
  return table[n];
}

// m! / (m - n)!, the strings of n distinct characters of m.
wide_count arrangements(std::size_t m, std::size_t n) {
  wide_count count = wide_of(n <= m ? 1 : 0);
  for (std::size_t i = 0; i < n && i < m; ++i) {
    multiply_by(count, m - i);
  }
  return count;
}

// The sequence limit by cluster inclusion-exclusion. A string is cut into
// blocks, each a piece of a chain run up or down (a single character is a
// block too), weighted so that over all ways of cutting a run of any
// length into blocks the weights add up to 1 for a run within the limit L
// and to 0 for a longer one: 1 for a single character, and, for each of a
// long block's two directions, -1 for a length of 0 mod (L + 1), +1 for 1
// mod (L + 1), and 0 otherwise. Then the strings within the limit number
// the sum, over every choice of disjoint blocks from the chains and every
// order of the blocks, of the product of their weights.
//
// The single characters can be any that no long block takes, so only the
// long blocks are chosen chain by chain: the polynomial D[t][s] weighs the
// choices of s long blocks holding t characters, and the n - t single
// characters and the order of all the blocks follow in closed form.

// The weight of a long block of `length` characters, both directions.
std::int64_t long_block_weight(std::size_t length, std::uint32_t limit) {
  const std::size_t period = std::size_t{limit} + 1;
  if (length % period == 0) {
    return -2;
  }
  return length % period == 1 ? 2 : 0;
}

// chain_weights[c][t][s]: the weight of choosing s long blocks holding t
// characters of a chain of c. Each coefficient is at most the 3^26 ways of
// cutting a chain times 2^13 for the directions, well within 64 bits.
using chain_polynomial =
    std::array<std::array<std::int64_t, most_chain_blocks + 1>,
               longest_chain + 1>;

const std::array<chain_polynomial, longest_chain + 1>& chain_weights(
    std::uint32_t limit) {
  static std::array<chain_polynomial, longest_chain + 1> weights{};
  static std::uint32_t made_for = 0;
  if (made_for == limit) {
    return weights;
  }
  made_for = limit;
  // A chain of c: its last character in no long block, or ending one of
  // `length` characters. Row by row, in place: `weights = {}` may build its
  // 81 KiB of zeros on the stack first (unoptimised, or under
  // AddressSanitizer), past the 64 KiB a small limit leaves.
  for (chain_polynomial& polynomial : weights) {
    for (auto& row : polynomial) {
      row.fill(0);
    }
  }
  weights[0][0][0] = 1;
  for (std::size_t c = 1; c <= longest_chain; ++c) {
    for (std::size_t t = 0; t <= longest_chain; ++t) {
      weights[c][t] = weights[c - 1][t];
    }
    for (std::size_t length = 2; length <= c; ++length) {
      const std::int64_t weight = long_block_weight(length, limit);
      if (weight == 0) {
        continue;
      }
      const chain_polynomial& before = weights[c - length];
      for (std::size_t t = 0; t + length <= c; ++t) {
        for (std::size_t s = 0; s < most_chain_blocks; ++s) {
          weights[c][t + length][s + 1] += weight * before[t][s];
        }
      }
    }
  }
  return weights;
}

// A term of D: the true value is below 2^136 in size (at most 3^62 ways to
// choose long blocks among the 62 chained characters, times 2^31 for their
// directions, times up to 62 letters), so three limbs kept modulo 2^192
// hold it exactly, with its sign, and cost a third of a count's.
struct block_weight {
  std::array<std::uint64_t, 3> limbs{};
};

// a + b * factor, modulo 2^192, into a.
void add_scaled(block_weight& a, const block_weight& b, std::int64_t factor) {
  // Two's complement: b * factor modulo 2^192 is b times factor's
  // unsigned form, less b * 2^64 for a negative factor.
  const auto unsigned_factor = static_cast<std::uint64_t>(factor);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    const uint128 sum =
        static_cast<uint128>(b.limbs[i]) * unsigned_factor + a.limbs[i] + carry;
    a.limbs[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> 64U);
  }
  if (factor < 0) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 1; i < a.limbs.size(); ++i) {
      const uint128 difference =
          static_cast<uint128>(a.limbs[i]) - b.limbs[i - 1] - borrow;
      a.limbs[i] = static_cast<std::uint64_t>(difference);
      borrow = (difference >> 64U) != 0 ? 1 : 0;
    }
  }
}

// The count a term stands for, its sign carried into all 512 bits.
wide_count widened(const block_weight& term) {
  wide_count count;
  const std::uint64_t sign =
      (term.limbs.back() >> 63U) != 0 ? ~std::uint64_t{0} : 0;
  count.limbs.fill(sign);
  for (std::size_t i = 0; i < term.limbs.size(); ++i) {
    count.limbs[i] = term.limbs[i];
  }
  return count;
}

// D, and with a letter first the weights times the number of long letter
// blocks and times the characters they hold.
using block_polynomial =
    std::array<std::array<block_weight, most_long_blocks + 1>,
               chained_characters + 1>;
struct long_blocks {
  block_polynomial weights;
  block_polynomial letter_blocks;
  block_polynomial letter_characters;
};

// Multiplies the polynomials, up to `most` characters, by a chain's,
// whose weights are `chain`, of letters or not: in place, the highest
// terms first, since each new term takes only lower old ones besides its
// own.
void add_chain(long_blocks& blocks, const chain_polynomial& chain,
               std::size_t chain_size, bool letters, bool letter_first,
               std::size_t most) {
  for (std::size_t t = most + 1; t-- > 0;) {
    for (std::size_t s = t / 2 + 1; s-- > 0;) {
      for (std::size_t j = 2; j <= chain_size && j <= t; ++j) {
        // Only terms with s <= t / 2 are set: the others are left from
        // earlier counts.
        const std::size_t room = (t - j) / 2;
        for (std::size_t r = s > room + 1 ? s - room : 1; r <= j / 2 && r <= s;
             ++r) {
          const std::int64_t weight = chain[j][r];
          if (weight == 0) {
            continue;
          }
          const block_weight& before = blocks.weights[t - j][s - r];
          add_scaled(blocks.weights[t][s], before, weight);
          if (!letter_first) {
            continue;
          }
          add_scaled(blocks.letter_blocks[t][s],
                     blocks.letter_blocks[t - j][s - r], weight);
          add_scaled(blocks.letter_characters[t][s],
                     blocks.letter_characters[t - j][s - r], weight);
          if (letters) {
            add_scaled(blocks.letter_blocks[t][s], before,
                       weight * static_cast<std::int64_t>(r));
            add_scaled(blocks.letter_characters[t][s], before,
                       weight * static_cast<std::int64_t>(j));
          }
        }
      }
    }
  }
}

// C(a, b) as a count.
wide_count binomial_count(std::size_t a, std::size_t b) {
  const uint128 ways = binomial(a, b);
  wide_count count;
  count.limbs[0] = static_cast<std::uint64_t>(ways);
  count.limbs[1] = static_cast<std::uint64_t>(ways >> 64U);
  return count;
}

// count_strings under a sequence limit below n.
wide_count count_within_limit(const char_set& characters, bool letter_first,
                              std::uint32_t limit, std::size_t n) {
  static long_blocks blocks;
  const std::size_t m = size_of(characters);
  const std::size_t letters = size_of(common(characters, letter_characters));
  const std::size_t most = n < chained_characters ? n : chained_characters;
  for (std::size_t t = 0; t <= most; ++t) {
    for (std::size_t s = 0; s <= t / 2; ++s) {
      blocks.weights[t][s] = block_weight{{t == 0 ? 1U : 0U, 0, 0}};
      blocks.letter_blocks[t][s] = block_weight{};
      blocks.letter_characters[t][s] = block_weight{};
    }
  }
  const auto& chains = chain_weights(limit);
  for (const auto& range : chain_ranges) {
    std::size_t run = 0;
    for (char c = range[0]; c <= range[1] + 1; ++c) {
      if (c <= range[1] && contains(characters, c)) {
        ++run;
        continue;
      }
      if (run >= 2) {
        add_chain(blocks, chains[run], run, range[0] != '0', letter_first,
                  most);
      }
      run = 0;
    }
  }
  // The n - t single characters are any of the m - t that no long block
  // takes, and the s + n - t blocks go in any order. With a letter first,
  // the first block is a letter block: one of the long letter blocks, or a
  // single letter, of which the letters outside long blocks give
  // (letters - t_L) C(m - t - 1, n - t - 1) over all choices of singles;
  // the other blocks follow in any order.
  wide_count total{};
  for (std::size_t t = 0; t <= most; ++t) {
    const std::size_t singles = n - t;
    for (std::size_t s = 0; s <= t / 2; ++s) {
      if (!letter_first) {
        add_to(total, product_of(product_of(widened(blocks.weights[t][s]),
                                            binomial_count(m - t, singles)),
                                 factorial(s + singles)));
        continue;
      }
      if (s + singles == 0) {
        continue;
      }
      wide_count first = product_of(widened(blocks.letter_blocks[t][s]),
                                    binomial_count(m - t, singles));
      if (singles > 0) {
        wide_count single_letters = widened(blocks.weights[t][s]);
        multiply_by(single_letters, letters);
        subtract_from(single_letters, widened(blocks.letter_characters[t][s]));
        add_to(first, product_of(single_letters,
                                 binomial_count(m - t - 1, singles - 1)));
      }
      add_to(total, product_of(first, factorial(s + singles - 1)));
    }
  }
  return total;
}

}  // namespace

uint128 binomial(std::size_t a, std::size_t b) {
  // Pascal's triangle to row 94, made once: C(94, 47) < 2^92.
  constexpr std::size_t rows = most_characters + 1;
  static std::array<uint128, rows*(rows + 1) / 2> triangle{};
  const auto at = [](std::size_t row, std::size_t column) {
    return row * (row + 1) / 2 + column;
  };
  if (triangle[0] == 0) {
    for (std::size_t row = 0; row < rows; ++row) {
      triangle[at(row, 0)] = 1;
      triangle[at(row, row)] = 1;
      for (std::size_t column = 1; column < row; ++column) {
        triangle[at(row, column)] =
            triangle[at(row - 1, column - 1)] + triangle[at(row - 1, column)];
      }
    }
  }
  return b <= a && a < rows ? triangle[at(a, b)] : 0;
}

rule_problem shape_of(const parsed_rule& rule, rule_shape& shape) {
  shape = rule_shape{};
  shape.pool = rule.pool;
  shape.letter_first = rule.letter_first;
  shape.max_sequential = rule.max_sequential;
  std::size_t matter = 0;
  for (std::size_t i = 0; i < rule.required_count; ++i) {
    const char_set& set = rule.required[i].characters;
    // A set that holds another, or the same as an earlier one, or the
    // whole pool, adds nothing to hit.
    bool implied = holds_all(set, rule.pool);
    for (std::size_t j = 0; j < rule.required_count && !implied; ++j) {
      const char_set& other = rule.required[j].characters;
      implied = j != i && holds_all(set, other) && (!(set == other) || j < i);
    }
    if (implied) {
      continue;
    }
    if (matter < shape.required.size()) {
      shape.required[matter] = set;
    }
    ++matter;
  }
  shape.required_count =
      matter < most_requirements ? matter : most_requirements;
  rule_problem problem;
  if (matter > most_requirements) {
    append(problem, "the rules require ");
    append_number(problem, matter);
    append(
        problem,
        " sets of characters that hold no other, and passmint fits at most ");
    append_number(problem, most_requirements);
  }
  return problem;
}

wide_count count_strings(const char_set& characters, bool letter_first,
                         std::uint32_t max_sequential, int n) {
  const std::size_t m = size_of(characters);
  const auto length = static_cast<std::size_t>(n);
  if (length > m) {
    return wide_count{};
  }
  // No run can be longer than a chain or than the string.
  if (max_sequential != 0 && max_sequential < length &&
      max_sequential < longest_chain) {
    return count_within_limit(characters, letter_first, max_sequential, length);
  }
  if (!letter_first) {
    return arrangements(m, length);
  }
  wide_count count = arrangements(m - 1, length - 1);
  multiply_by(count, size_of(common(characters, letter_characters)));
  return count;
}

wide_count count_fitting(const rule_shape& shape, int n) {
  // Inclusion-exclusion: the strings that miss the sets of S, for every
  // S, added with the sign of (-1)^|S|.
  wide_count total{};
  const std::size_t subsets = std::size_t{1} << shape.required_count;
  for (std::size_t subset = 0; subset < subsets; ++subset) {
    char_set left = shape.pool;
    bool odd = false;
    for (std::size_t i = 0; i < shape.required_count; ++i) {
      if ((subset >> i & 1U) != 0) {
        left = without(left, shape.required[i]);
        odd = !odd;
      }
    }
    if (size_of(left) < static_cast<std::size_t>(n)) {
      continue;
    }
    const wide_count strings =
        count_strings(left, shape.letter_first, shape.max_sequential, n);
    (odd ? subtract_from : add_to)(total, strings);
  }
  return total;
}

}  // namespace passmint
