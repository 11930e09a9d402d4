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
#include "composition/length.h"
#include "composition/secret_text.h"
#include "composition/uniform_index.h"
#include "system/secret_memory.h"

namespace passmint {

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
  // One scratch pool holds each class's characters in turn. Each class
  // takes the first characters of its pool in a uniform shuffle, so a
  // Fisher-Yates shuffle is run only as far as that.
  std::array<char, punctuation_marks.size()> pool{};
  const class_counts counts = class_counts_for(n);
  const struct {
    std::string_view characters;
    int taken;
  } classes[] = {{lowercase_letters, counts.lowercase},
                 {uppercase_letters, counts.uppercase},
                 {decimal_digits, counts.digits},
                 {punctuation, counts.punctuation}};

  password_text password;
  for (const auto& c : classes) {
    const auto size = static_cast<std::uint32_t>(c.characters.size());
    const auto taken = static_cast<std::uint32_t>(c.taken);
    std::memcpy(pool.data(), c.characters.data(), size);
    shuffle_front(pool.data(), size, taken, generator);
    std::memcpy(password.characters.data() + password.length, pool.data(),
                taken);
    password.length += taken;
  }
  const auto length = static_cast<std::uint32_t>(password.length);
  shuffle_front(password.characters.data(), length, length, generator);
  wipe_memory(pool.data(), pool.size());
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
