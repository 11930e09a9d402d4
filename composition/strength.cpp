// SPDX-License-Identifier: ISC
#include "composition/strength.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "composition/password.h"

namespace passmint {
namespace {

// log2(k!) as an exact sum of logarithms: no overflow for the 50! a long
// password needs, and none of lgamma's approximation error.
double log2_factorial(int k) {
  double sum = 0.0;
  for (int i = 2; i <= k; ++i) {
    sum += std::log2(i);
  }
  return sum;
}

// log2 of the number of ways to pick k of m distinct characters.
double log2_choose(std::size_t m, int k) {
  const int whole = static_cast<int>(m);
  return log2_factorial(whole) - log2_factorial(k) - log2_factorial(whole - k);
}

}  // namespace

double password_bits(int n) {
  // A password takes a set of characters from each pool (the first ones of
  // a uniformly shuffled pool) and puts them in a uniformly shuffled order.
  // The pools are disjoint and no character repeats, so every choice of
  // sets and every order gives a different password.
  const class_counts counts = class_counts_for(n);
  return log2_choose(lowercase_letters.size(), counts.lowercase) +
         log2_choose(uppercase_letters.size(), counts.uppercase) +
         log2_choose(decimal_digits.size(), counts.digits) +
         log2_choose(punctuation_marks.size(), counts.punctuation) +
         log2_factorial(n);
}

std::string strength_table() {
  std::string table =
      "| length | lowercase | uppercase | digits | punctuation | bits  |\n"
      "| -----: | --------: | --------: | -----: | ----------: | ----: |\n";
  for (int n = min_length; n <= max_length; ++n) {
    const class_counts counts = class_counts_for(n);
    // Wide enough for any int, so the row can never be cut short.
    std::array<char, 128> row{};
    std::snprintf(row.data(), row.size(),
                  "| %6d | %9d | %9d | %6d | %11d | %5.1f |\n", n,
                  counts.lowercase, counts.uppercase, counts.digits,
                  counts.punctuation, password_bits(n));
    table += row.data();
  }
  return table;
}

}  // namespace passmint
