// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSWORD_H_
#define PASSMINT_COMPOSITION_PASSWORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#include "composition/keystream_generator.h"
#include "composition/secret_memory.h"
#include "composition/secret_text.h"
#include "composition/uniform_index.h"

namespace passmint {

inline constexpr int min_length = 6;
inline constexpr int max_length = 50;

inline constexpr std::string_view lowercase_letters =
    "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view uppercase_letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view decimal_digits = "0123456789";
// Every printable ASCII character that is neither a letter, a digit nor the
// space, in ascending code order: the punctuation pool unless the caller
// names a set of its own.
inline constexpr std::string_view punctuation_marks =
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// How many characters of each class a password of length n holds.
struct class_counts {
  int lowercase;
  int uppercase;
  int digits;
  int punctuation;
};

// The lowercase/uppercase pair target (part1) and the digit/punctuation pair
// target (part2) for length n: 0.3 n and 0.2 n rounded half to even. For an
// even n the password holds part1 characters of each letter class and
// part2 of digits and of punctuation.
struct pair_targets {
  int part1;
  int part2;
};

// Pair targets for a length n in [min_length, max_length].
pair_targets pair_targets_for(int n);

// Class counts of every password of length n in [min_length, max_length].
class_counts class_counts_for(int n);

// A password's characters, wiped when the value goes away.
using password_text = secret_text<max_length>;

// A password of length n in [min_length, max_length], drawn with
// `generator`. Its punctuation comes from `punctuation`, distinct
// characters that are not letters or digits, at least as many as
// class_counts_for(n) takes and at most as many as punctuation_marks holds.
template <std::uniform_random_bit_generator G>
password_text compose_password(
    int n, G& generator, std::string_view punctuation = punctuation_marks);

// --- implementation ---

template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               std::string_view punctuation) {
  static_assert(generator_span<G>() >= punctuation_marks.size(),
                "the generator must yield at least as many values as the "
                "largest pool holds");
  // The four pools. Each class takes the first characters of its pool in a
  // uniform shuffle, so a Fisher-Yates shuffle is run only as far as that.
  std::array<char, lowercase_letters.size()> s1{};
  std::array<char, uppercase_letters.size()> s2{};
  std::array<char, decimal_digits.size()> s3{};
  std::array<char, punctuation_marks.size()> s4{};
  const class_counts counts = class_counts_for(n);
  const struct {
    std::string_view characters;
    char* pool;
    int taken;
  } classes[] = {{lowercase_letters, s1.data(), counts.lowercase},
                 {uppercase_letters, s2.data(), counts.uppercase},
                 {decimal_digits, s3.data(), counts.digits},
                 {punctuation, s4.data(), counts.punctuation}};

  password_text password;
  for (const auto& c : classes) {
    const auto size = static_cast<std::uint32_t>(c.characters.size());
    const auto taken = static_cast<std::uint32_t>(c.taken);
    c.characters.copy(c.pool, size);
    shuffle_front(c.pool, size, taken, generator);
    std::memcpy(password.characters.data() + password.length, c.pool, taken);
    password.length += taken;
  }
  const auto length = static_cast<std::uint32_t>(password.length);
  shuffle_front(password.characters.data(), length, length, generator);

  wipe_memory(s1.data(), s1.size());
  wipe_memory(s2.data(), s2.size());
  wipe_memory(s3.data(), s3.size());
  wipe_memory(s4.data(), s4.size());
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
