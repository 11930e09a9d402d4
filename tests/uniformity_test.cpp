// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "chi_square.h"
#include "composition/password.h"
#include "test_support.h"

namespace passmint {
namespace {

constexpr int samples = 100000;
constexpr double significance = 1e-6;

// Counts, over many passwords of length n, how often each character and
// each class at each position occurs, and checks both against a uniform
// draw: every character of a class equally often, and each position
// holding class c with probability (count of c) / n.
void check_uniform(int n, keystream_generator& generator) {
  std::array<double, 256> by_character{};
  std::vector<std::array<double, 4>> by_position(static_cast<std::size_t>(n));
  for (int i = 0; i < samples; ++i) {
    const password_text password = compose_password(n, generator);
    const std::string_view text = password.view();
    for (std::size_t position = 0; position < text.size(); ++position) {
      const char c = text[position];
      by_character[static_cast<unsigned char>(c)] += 1;
      by_position[position][static_cast<std::size_t>(class_of(c))] += 1;
    }
  }

  const class_counts counts = class_counts_for(n);
  const std::array<int, 4> per_class = {counts.lowercase, counts.uppercase,
                                        counts.digits, counts.punctuation};
  for (std::size_t k = 0; k < class_pools.size(); ++k) {
    std::vector<double> observed;
    for (const char c : class_pools[k]) {
      observed.push_back(by_character[static_cast<unsigned char>(c)]);
    }
    const double each = static_cast<double>(samples) * per_class[k] /
                        static_cast<double>(class_pools[k].size());
    const std::vector<double> expected(observed.size(), each);
    const auto degrees = static_cast<int>(observed.size() - 1);
    EXPECT_LT(pearson_statistic(observed, expected),
              chi_square_bound(degrees, significance))
        << "characters of class " << k << " at n = " << n;
  }

  std::array<double, 4> expected{};
  for (std::size_t k = 0; k < 4; ++k) {
    expected[k] = static_cast<double>(samples) * per_class[k] / n;
  }
  for (std::size_t position = 0; position < by_position.size(); ++position) {
    EXPECT_LT(pearson_statistic(by_position[position], expected),
              chi_square_bound(3, significance))
        << "classes at position " << position << " at n = " << n;
  }
}

TEST(Uniformity, CharactersAndPositionsAreEquallyLikely) {
  keystream_generator generator{numbered_key(20261215)};
  for (const int n : {6, 9, 12, 15, 50}) {
    check_uniform(n, generator);
  }
}

}  // namespace
}  // namespace passmint
