// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_CHI_SQUARE_H_
#define PASSMINT_TESTS_CHI_SQUARE_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace passmint {

struct chi_square {
  double statistic = 0.0;
  int freedom = 0;
};

// Pearson's statistic of observed counts against expected ones. A cell that
// cannot occur counts only if it did occur, and then as infinitely off.
inline chi_square pearson(std::span<const std::int64_t> observed,
                          std::span<const double> expected) {
  chi_square result;
  int cells = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const auto seen = static_cast<double>(observed[i]);
    if (expected[i] == 0.0) {
      if (seen != 0.0) {
        result.statistic = std::numeric_limits<double>::infinity();
      }
      continue;
    }
    ++cells;
    result.statistic +=
        (seen - expected[i]) * (seen - expected[i]) / expected[i];
  }
  result.freedom = cells - 1;
  return result;
}

// Q(a, x), the regularized upper incomplete gamma function: a power series
// below x = a + 1 and a continued fraction (modified Lentz) above, as in
// Numerical Recipes. The tail sizes used here lie in the fraction's domain,
// where it keeps full relative precision.
inline double regularized_upper_gamma(double a, double x) {
  constexpr int most_terms = 10000;
  constexpr double precision = 1e-15;
  constexpr double tiny = 1e-300;
  if (x <= 0.0) {
    return 1.0;
  }
  const double log_prefix = a * std::log(x) - x - std::lgamma(a);
  if (x < a + 1.0) {
    double term = 1.0 / a;
    double sum = term;
    for (int k = 1; k < most_terms && term > sum * precision; ++k) {
      term *= x / (a + k);
      sum += term;
    }
    return 1.0 - sum * std::exp(log_prefix);
  }
  double b = x + 1.0 - a;
  double c = 1.0 / tiny;
  double d = 1.0 / b;
  double fraction = d;
  for (int i = 1; i < most_terms; ++i) {
    const double numerator = -i * (i - a);
    b += 2.0;
    d = numerator * d + b;
    d = std::fabs(d) < tiny ? tiny : d;
    c = b + numerator / c;
    c = std::fabs(c) < tiny ? tiny : c;
    d = 1.0 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1.0) < precision) {
      break;
    }
  }
  return std::exp(log_prefix) * fraction;
}

// The probability that a chi-square variable with `freedom` degrees of
// freedom reaches `statistic`.
inline double chi_square_tail(double statistic, int freedom) {
  return regularized_upper_gamma(freedom / 2.0, statistic / 2.0);
}

// The value a chi-square variable exceeds with probability `tail`.
inline double chi_square_bound(int freedom, double tail) {
  double low = 0.0;
  double high = freedom + 10.0;
  while (chi_square_tail(high, freedom) > tail) {
    high *= 2.0;
  }
  constexpr int halvings = 200;
  for (int i = 0; i < halvings; ++i) {
    const double middle = (low + high) / 2.0;
    (chi_square_tail(middle, freedom) > tail ? low : high) = middle;
  }
  return high;
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_CHI_SQUARE_H_
