// SPDX-License-Identifier: ISC
#include "composition/wide_count.h"

#include <bit>

namespace passmint {
namespace {

constexpr unsigned limb_bits = 64;

// a + b * factor, shifted up by `shift` limbs, modulo 2^512, into a.
void add_shifted_product(wide_count& a, const wide_count& b,
                         std::uint64_t factor, std::size_t shift) {
  std::uint64_t carry = 0;
  for (std::size_t i = shift; i < wide_limbs; ++i) {
    const uint128 sum =
        static_cast<uint128>(b.limbs[i - shift]) * factor + a.limbs[i] + carry;
    a.limbs[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> limb_bits);
  }
}

// value * 2^exponent without libm's ldexp: counts span far more powers of
// two than a shift of a 64-bit integer could make.
double scaled_by_power_of_two(double value, std::ptrdiff_t exponent) {
  for (; exponent > 0; --exponent) {
    value *= 2.0;
  }
  for (; exponent < 0; ++exponent) {
    value /= 2.0;
  }
  return value;
}

// A count as top * 2^exponent, top below 2^64.
struct scaled_count {
  double top;
  std::ptrdiff_t exponent;
};

scaled_count scaled(const wide_count& count) {
  const auto length = static_cast<std::ptrdiff_t>(bit_length(count));
  return {static_cast<double>(top_bits(count)),
          length > static_cast<std::ptrdiff_t>(limb_bits)
              ? length - static_cast<std::ptrdiff_t>(limb_bits)
              : 0};
}

}  // namespace

bool operator==(const wide_count& a, const wide_count& b) {
  return a.limbs == b.limbs;
}

void add_to(wide_count& a, const wide_count& b) {
  add_shifted_product(a, b, 1, 0);
}

void subtract_from(wide_count& a, const wide_count& b) {
  // a - b = a + (2^512 - 1 - b) + 1.
  std::uint64_t carry = 1;
  for (std::size_t i = 0; i < wide_limbs; ++i) {
    const uint128 sum = static_cast<uint128>(a.limbs[i]) + ~b.limbs[i] + carry;
    a.limbs[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> limb_bits);
  }
}

void multiply_by(wide_count& a, std::uint64_t factor) {
  const wide_count b = a;
  a = wide_count{};
  add_shifted_product(a, b, factor, 0);
}

void add_product(wide_count& a, const wide_count& b, std::int64_t factor) {
  if (factor >= 0) {
    add_shifted_product(a, b, static_cast<std::uint64_t>(factor), 0);
    return;
  }
  // a - b * |factor|: the product limb by limb, each limb subtracted with
  // the borrow of the last.
  const std::uint64_t size =
      std::uint64_t{0} - static_cast<std::uint64_t>(factor);
  std::uint64_t carry = 0;
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < wide_limbs; ++i) {
    const uint128 limb = static_cast<uint128>(b.limbs[i]) * size + carry;
    carry = static_cast<std::uint64_t>(limb >> limb_bits);
    const uint128 difference = static_cast<uint128>(a.limbs[i]) -
                               static_cast<std::uint64_t>(limb) - borrow;
    a.limbs[i] = static_cast<std::uint64_t>(difference);
    borrow = (difference >> limb_bits) != 0 ? 1 : 0;
  }
}

wide_count product_of(const wide_count& a, const wide_count& b) {
  wide_count product{};
  for (std::size_t i = 0; i < wide_limbs; ++i) {
    if (b.limbs[i] != 0) {
      add_shifted_product(product, a, b.limbs[i], i);
    }
  }
  return product;
}

std::size_t bit_length(const wide_count& count) {
  for (std::size_t i = wide_limbs; i-- > 0;) {
    if (count.limbs[i] != 0) {
      return i * limb_bits + limb_bits -
             static_cast<std::size_t>(std::countl_zero(count.limbs[i]));
    }
  }
  return 0;
}

std::uint64_t top_bits(const wide_count& count) {
  const std::size_t length = bit_length(count);
  if (length <= limb_bits) {
    return count.limbs[0];
  }
  const std::size_t shift = length - limb_bits;
  const std::size_t limb = shift / limb_bits;
  const auto offset = static_cast<unsigned>(shift % limb_bits);
  if (offset == 0) {
    return count.limbs[limb];
  }
  return count.limbs[limb] >> offset | count.limbs[limb + 1]
                                           << (limb_bits - offset);
}

double log2_of_count(const wide_count& count) {
  // The bits of log2 of m in [1, 2) one at a time: m^2 reaches 2 exactly
  // when the next bit is 1 (then it is halved back into [1, 2)). Each step
  // keeps the rounding of the last, so 53 of them give the double's
  // precision within a few units of its last place.
  constexpr int fraction_bits = 53;
  const scaled_count value = scaled(count);
  double m = value.top;
  double power = static_cast<double>(value.exponent);
  while (m >= 2.0) {
    m /= 2.0;
    power += 1.0;
  }
  double bit = 1.0;
  for (int i = 0; i < fraction_bits; ++i) {
    m *= m;
    bit /= 2.0;
    if (m >= 2.0) {
      m /= 2.0;
      power += bit;
    }
  }
  return power;
}

double ratio_of(const wide_count& a, const wide_count& b) {
  const scaled_count top = scaled(a);
  const scaled_count bottom = scaled(b);
  return scaled_by_power_of_two(top.top / bottom.top,
                                top.exponent - bottom.exponent);
}

}  // namespace passmint
