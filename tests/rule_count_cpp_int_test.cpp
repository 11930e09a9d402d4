// SPDX-License-Identifier: ISC
// The counts held to Boost.Multiprecision's integers, which the program
// cannot use (they need the C++ run-time library) but the tests can: the
// 512-bit arithmetic, the counts of large pools without sequence limits by
// inclusion-exclusion of the tests' own, and with one by a recurrence.

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "composition/rule_count.h"
#include "composition/rule_text.h"
#include "rule_reference.h"

namespace passmint {
namespace {

using boost::multiprecision::cpp_int;

const cpp_int modulus = cpp_int(1) << 512;

cpp_int as_cpp_int(const wide_count& count) {
  cpp_int value = 0;
  for (std::size_t i = wide_limbs; i-- > 0;) {
    value = value << 64 | count.limbs[i];
  }
  return value;
}

wide_count as_wide(cpp_int value) {
  value %= modulus;
  value = value < 0 ? value + modulus : value;
  wide_count count;
  for (std::size_t i = 0; i < wide_limbs; ++i) {
    count.limbs[i] = static_cast<std::uint64_t>(value & UINT64_MAX);
    value >>= 64;
  }
  return count;
}

TEST(WideCountArithmetic, AgreesWithCppIntModulo2To512) {
  std::mt19937_64 random(512);
  const auto random_count = [&random] {
    wide_count count;
    // Of every size, so that carries and borrows cross every limb.
    const std::size_t limbs = random() % (wide_limbs + 1);
    for (std::size_t i = 0; i < limbs; ++i) {
      count.limbs[i] = random();
    }
    return count;
  };
  for (int round = 0; round < 2000; ++round) {
    const wide_count a = random_count();
    const wide_count b = random_count();
    const auto factor = static_cast<std::int64_t>(random());
    const cpp_int x = as_cpp_int(a);
    const cpp_int y = as_cpp_int(b);
    wide_count sum = a;
    add_to(sum, b);
    EXPECT_EQ(sum, as_wide(x + y));
    wide_count difference = a;
    subtract_from(difference, b);
    EXPECT_EQ(difference, as_wide(x - y));
    wide_count scaled = a;
    multiply_by(scaled, static_cast<std::uint64_t>(factor));
    EXPECT_EQ(scaled, as_wide(x * static_cast<std::uint64_t>(factor)));
    wide_count added = a;
    add_product(added, b, factor);
    EXPECT_EQ(added, as_wide(x + y * factor));
    EXPECT_EQ(product_of(a, b), as_wide(x * y));
    EXPECT_EQ(bit_length(a), x == 0 ? 0U : msb(x) + 1);
    if (x != 0) {
      const std::size_t shift = msb(x) + 1 > 64 ? msb(x) + 1 - 64 : 0;
      EXPECT_EQ(top_bits(a), static_cast<std::uint64_t>(x >> shift));
    }
  }
}

// m! / (m - n)!.
cpp_int arrangements(std::size_t m, std::size_t n) {
  cpp_int count = n <= m ? 1 : 0;
  for (std::size_t i = 0; i < n && i < m; ++i) {
    count *= m - i;
  }
  return count;
}

// The count by inclusion-exclusion over every subset of the reference's
// required sets, a letter first in place of any first character or not.
cpp_int reference_count(const reference_rule& rule, std::size_t n,
                        bool letter_first) {
  cpp_int total = 0;
  const std::size_t sets = rule.required.size();
  for (std::size_t subset = 0; subset < (std::size_t{1} << sets); ++subset) {
    std::string left = rule.allowed;
    int sign = 1;
    for (std::size_t i = 0; i < sets; ++i) {
      if ((subset >> i & 1U) != 0) {
        sign = -sign;
        std::erase_if(left, [&](char c) {
          return rule.required[i].find(c) != std::string::npos;
        });
      }
    }
    std::size_t letters = 0;
    for (const char c : left) {
      letters += std::isalpha(static_cast<unsigned char>(c)) != 0 ? 1 : 0;
    }
    const cpp_int strings = letter_first
                                ? letters * arrangements(left.size() - 1, n - 1)
                                : arrangements(left.size(), n);
    total += sign * strings;
  }
  return total;
}

TEST(CountFittingWide, AgreesWithCppIntOnLargePools) {
  const struct {
    std::string rule;
    std::vector<std::size_t> lengths;
  } table[] = {
      {"minlength: 8; maxlength: 16; required: lower; required: upper; "
       "required: digit; required: [-]; required: [!@#$%^&*()+];",
       {8, 16}},
      {"allowed: ascii-printable", {20, 50, 93, 94}},
      {"required: lower; required: upper; required: digit", {20, 62}},
      {"required: [a]; required: [b]; required: [c]; required: [d]; "
       "required: [e]; required: [f]; allowed: ascii-printable",
       {6, 50, 94}},
      {"required: lower, digit; required: [-_], upper; required: special; "
       "required: [aB3]",
       {4, 30, 94}},
  };
  for (const auto& row : table) {
    const std::optional<reference_rule> reference =
        read_reference_rule(row.rule);
    ASSERT_TRUE(reference) << row.rule;
    for (const bool letter_first : {false, true}) {
      parsed_rule rule;
      ASSERT_EQ(parse_rule(row.rule, rule).view(), "");
      rule.letter_first = letter_first;
      rule_shape shape;
      ASSERT_EQ(shape_of(rule, shape).view(), "");
      for (const std::size_t n : row.lengths) {
        const cpp_int expected = reference_count(*reference, n, letter_first);
        const wide_count count = count_fitting(shape, static_cast<int>(n));
        EXPECT_EQ(as_cpp_int(count), expected)
            << row.rule << ", n " << n
            << (letter_first ? ", letter first" : "");
        EXPECT_NEAR(
            log2_of_count(count),
            static_cast<double>(std::log2(static_cast<long double>(expected))),
            1e-9)
            << row.rule << ", n " << n;
      }
    }
  }
}

// Orders of a chain of n with no neighbours one apart (OEIS A002464, from
// its recurrence), against the count of the letters alone and the digits
// alone with max-sequential: 1: all 26 letters in a 26-character password.
TEST(CountFittingWide, KnowsTheOrdersOfAChainWithoutNeighbours) {
  std::vector<cpp_int> orders = {1, 1, 0, 0};
  for (int n = 4; n <= 26; ++n) {
    const auto at = [&orders, n](int back) {
      return orders[static_cast<std::size_t>(n - back)];
    };
    orders.push_back((n + 1) * at(1) - (n - 2) * at(2) - (n - 5) * at(3) +
                     (n - 3) * at(4));
  }
  parsed_rule rule;
  rule_shape shape;
  ASSERT_EQ(parse_rule("allowed: lower; max-sequential: 1", rule).view(), "");
  ASSERT_EQ(shape_of(rule, shape).view(), "");
  EXPECT_EQ(as_cpp_int(count_fitting(shape, 26)), orders[26]);
  shape.letter_first = true;
  EXPECT_EQ(as_cpp_int(count_fitting(shape, 26)), orders[26]);
  ASSERT_EQ(parse_rule("allowed: digit; max-consecutive: 1", rule).view(), "");
  ASSERT_EQ(shape_of(rule, shape).view(), "");
  EXPECT_EQ(as_cpp_int(count_fitting(shape, 10)), orders[10]);
}

}  // namespace
}  // namespace passmint
