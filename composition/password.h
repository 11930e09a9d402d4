// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSWORD_H_
#define PASSMINT_COMPOSITION_PASSWORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

#include "composition/keystream_generator.h"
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
// space, in ascending code order.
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
// target (part2) for length n: 0.3 n and 0.2 n rounded half to even.
struct pair_targets {
  int part1;
  int part2;
};

// Pair targets for a length n in [min_length, max_length].
pair_targets pair_targets_for(int n);

// Class counts of every password of length n in [min_length, max_length].
class_counts class_counts_for(int n);

// Password characters in a fixed buffer; the buffer is wiped when the value
// goes away, so a password never outlives its use.
struct password_text {
  std::array<char, max_length> characters{};
  std::size_t length = 0;

  password_text() = default;
  password_text(const password_text&) = delete;
  password_text& operator=(const password_text&) = delete;
  password_text(password_text&& other) noexcept;
  password_text& operator=(password_text&&) = delete;
  ~password_text();

  [[nodiscard]] std::string_view view() const {
    return {characters.data(), length};
  }
};

// Overwrites `size` bytes at `data` with zeros in a way the compiler cannot
// drop as a dead store.
void wipe_memory(void* data, std::size_t size);

// A password of length n in [min_length, max_length], drawn with `generator`.
template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator);

// --- implementation ---

template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator) {
  static_assert(generator_span<G>() == 0 ||
                    generator_span<G>() >= punctuation_marks.size(),
                "the generator must yield at least as many values as the "
                "largest pool holds");
  std::array<char, lowercase_letters.size()> s1{};
  std::array<char, uppercase_letters.size()> s2{};
  std::array<char, decimal_digits.size()> s3{};
  std::array<char, punctuation_marks.size()> s4{};
  lowercase_letters.copy(s1.data(), s1.size());
  uppercase_letters.copy(s2.data(), s2.size());
  decimal_digits.copy(s3.data(), s3.size());
  punctuation_marks.copy(s4.data(), s4.size());

  shuffle_in_place(s1.data(), s1.size(), generator);
  shuffle_in_place(s2.data(), s2.size(), generator);
  shuffle_in_place(s3.data(), s3.size(), generator);
  shuffle_in_place(s4.data(), s4.size(), generator);

  const pair_targets targets = pair_targets_for(n);
  const auto part1 = static_cast<std::size_t>(targets.part1);
  const auto part2 = static_cast<std::size_t>(targets.part2);
  const class_counts counts = class_counts_for(n);
  const auto lowercase = static_cast<std::size_t>(counts.lowercase);
  const auto punctuation = static_cast<std::size_t>(counts.punctuation);

  password_text password;
  char* const sequence = password.characters.data();
  std::size_t size = 0;
  for (std::size_t i = 0; i < part1; ++i) {
    sequence[size++] = s1[i];
    sequence[size++] = s2[i];
  }
  for (std::size_t i = 0; i < part2; ++i) {
    sequence[size++] = s3[i];
    sequence[size++] = s4[i];
  }
  // An odd length leaves the pairs one short of n or one over; one class
  // takes the next character of its shuffled pool or gives up its last one
  // (see class_counts_for for which). Giving up moves the sequence's last
  // character into the freed place; the final shuffle makes order moot.
  if (lowercase > part1) {
    sequence[size++] = s1[part1];
  } else if (punctuation > part2) {
    sequence[size++] = s4[part2];
  } else if (lowercase < part1) {
    sequence[2 * (part1 - 1)] = sequence[size - 1];
    --size;
  } else if (punctuation < part2) {
    --size;
  }
  shuffle_in_place(sequence, static_cast<std::uint32_t>(size), generator);
  password.length = size;

  wipe_memory(s1.data(), s1.size());
  wipe_memory(s2.data(), s2.size());
  wipe_memory(s3.data(), s3.size());
  wipe_memory(s4.data(), s4.size());
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
