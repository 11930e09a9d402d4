// SPDX-License-Identifier: ISC
#include "composition/strength.h"

#include <cstdint>

#include "composition/passphrase.h"

namespace passmint {
namespace {

// log2 of x >= 1 in plain arithmetic, so that the program needs nothing of
// libm: halving finds the power of two exactly, and the rest m in [1, 2)
// gives ln m = 2 atanh((m - 1) / (m + 1)), whose series has terms below
// 3^-2k there, full double precision within 20 of them.
double log2_of(double x) {
  constexpr double ln2 = 0.693147180559945309417232121458176568;
  constexpr int series_terms = 20;
  double power = 0.0;
  while (x >= 2.0) {
    x /= 2.0;
    power += 1.0;
  }
  const double y = (x - 1.0) / (x + 1.0);
  double term = y;
  double sum = 0.0;
  for (int k = 0; k < series_terms; ++k) {
    sum += term / (2 * k + 1);
    term *= y * y;
  }
  return power + 2.0 * sum / ln2;
}

// The number of ways to pick k of m distinct characters, exactly: every
// partial product C(m - k + i, i) is a whole number, and for pools of up
// to 32 characters none comes near 2^64.
std::uint64_t choose(std::size_t m, int k) {
  std::uint64_t ways = 1;
  const auto picked = static_cast<std::uint64_t>(k);
  for (std::uint64_t i = 1; i <= picked; ++i) {
    ways = ways * (m - picked + i) / i;
  }
  return ways;
}

}  // namespace

double password_bits(int n, const character_pools& pools, bool letter_first) {
  // A password takes a set of characters from each pool (the first ones of
  // a uniformly shuffled pool) and puts them in a uniformly shuffled order:
  // any of n! orders, or, with a letter first, any of its letters first and
  // any of (n - 1)! orders of the rest. The pools are disjoint and no
  // character repeats, so every choice of sets and every order gives a
  // different password.
  const class_counts counts = class_counts_for(n);
  double bits = 0.0;
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto each = static_cast<character_class>(c);
    bits += log2_of(static_cast<double>(
        choose(pool_of(pools, each).size(), taken_from(counts, each))));
  }
  if (letter_first) {
    bits += log2_of(counts.lowercase + counts.uppercase);
  }
  const int shuffled = letter_first ? n - 1 : n;
  for (int i = 2; i <= shuffled; ++i) {
    bits += log2_of(i);
  }
  return bits;
}

double passphrase_bits(int words, bool with_digit, std::uint32_t list_size) {
  // compose_passphrase shows why different draws never give the same text.
  double bits = 0.0;
  for (int i = 0; i < words; ++i) {
    bits += log2_of(list_size - static_cast<std::uint32_t>(i));
  }
  if (with_digit) {
    bits += log2_of(digit_values * static_cast<std::uint32_t>(words));
  }
  return bits;
}

double fitting_passphrase_bits(const length_table& table, bool with_digit) {
  wide_count count = table.count;
  if (with_digit) {
    multiply_by(count, std::uint64_t{digit_values} * table.words);
  }
  return log2_of_count(count);
}

}  // namespace passmint
