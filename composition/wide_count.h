// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_WIDE_COUNT_H_
#define PASSMINT_COMPOSITION_WIDE_COUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace passmint {

// 128-bit integers, which GCC and clang have on x86-64 as an extension.
__extension__ typedef unsigned __int128 uint128;
__extension__ typedef __int128 int128;

inline constexpr std::size_t wide_limbs = 8;

// A whole number of up to 512 bits (little-endian 64-bit limbs), kept
// modulo 2^512: counts of passwords are sums and differences of products,
// so a term that wraps around does no harm while the true result fits. The
// largest count, 94! passwords of 94 characters, has 486 bits.
struct wide_count {
  std::array<std::uint64_t, wide_limbs> limbs{};
};

// The number `value`.
constexpr wide_count wide_of(std::uint64_t value) {
  wide_count count;
  count.limbs[0] = value;
  return count;
}

bool operator==(const wide_count& a, const wide_count& b);

// a + b and a - b, modulo 2^512, into a.
void add_to(wide_count& a, const wide_count& b);
void subtract_from(wide_count& a, const wide_count& b);

// a * factor, modulo 2^512, into a.
void multiply_by(wide_count& a, std::uint64_t factor);

// a + b * factor, for a factor of either sign, modulo 2^512, into a.
void add_product(wide_count& a, const wide_count& b, std::int64_t factor);

// a * b, modulo 2^512.
wide_count product_of(const wide_count& a, const wide_count& b);

// The number of bits of `count` up to its highest one; 0 for zero.
std::size_t bit_length(const wide_count& count);

// The 64 bits of `count` from its highest one down (fewer, at the bottom,
// for a count below 2^64): count / 2^(bit_length - 64), rounded down.
std::uint64_t top_bits(const wide_count& count);

// log2 of a count of at least 1, to about 15 significant digits.
double log2_of_count(const wide_count& count);

// a / b, for b of at least 1, to about 15 significant digits.
double ratio_of(const wide_count& a, const wide_count& b);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_WIDE_COUNT_H_
