#ifndef PASSMINT_TESTS_CHI_SQUARE_H_
#define PASSMINT_TESTS_CHI_SQUARE_H_

#include <cmath>
#include <cstddef>
#include <span>

namespace passmint {

// Pearson's statistic for observed counts against expected counts.
inline double chi_square(std::span<const double> observed,
                         std::span<const double> expected) {
  double sum = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double difference = observed[i] - expected[i];
    sum += difference * difference / expected[i];
  }
  return sum;
}

// The value that a chi-square variable with `degrees` degrees of freedom
// exceeds with probability about 1e-6 (Wilson and Hilferty's cube-root
// normal approximation, with the normal quantile 4.753).
inline double chi_square_bound(double degrees) {
  constexpr double normal_quantile = 4.753;
  const double spread = 2.0 / (9.0 * degrees);
  const double root = 1.0 - spread + normal_quantile * std::sqrt(spread);
  return degrees * root * root * root;
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_CHI_SQUARE_H_
