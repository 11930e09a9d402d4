// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSWORD_H_
#define PASSMINT_COMPOSITION_PASSWORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

#include "composition/keystream_generator.h"
#include "composition/length.h"
#include "composition/uniform_index.h"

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

inline constexpr std::size_t pooled_characters =
    lowercase_letters.size() + uppercase_letters.size() +
    decimal_digits.size() + punctuation_marks.size();

// What composing passwords of one length needs, worked out once for any
// number of them: the four pools, one after another, and for each
// character of a password where it is picked from, and the batches of
// indices it draws.
//
// Composing shuffles a pool in place as it draws from it, and the next
// password starts from the order the last one left: each pick is uniform
// over what is left of the pool whatever its order, so the pools are copied
// once. That order tells what was drawn, so it is wiped when the value goes
// away.
struct password_pools {
  // Characters whose indices are drawn from one word.
  struct batch {
    index_batch indices;
    std::uint32_t characters;
  };

  // The pools of passwords of length n in [min_length, max_length], their
  // punctuation from `punctuation`: distinct characters that are not
  // letters or digits, at least as many as class_counts_for(n) takes and at
  // most as many as punctuation_marks holds.
  explicit password_pools(int n,
                          std::string_view punctuation = punctuation_marks);
  password_pools(const password_pools&) = delete;
  password_pools& operator=(const password_pools&) = delete;
  ~password_pools();

  std::uint32_t length;
  std::array<char, pooled_characters> characters;
  // For each character of a password: where what is left of its class's
  // pool starts in `characters`, and how many characters are left there.
  std::array<std::uint8_t, max_length> rest_of_pool;
  std::array<std::uint8_t, max_length> left_in_pool;
  std::size_t batch_count;
  std::array<batch, max_length> batches;
};

// Writes a password of pools.length characters, drawn with `generator`,
// whose words are 32 bits, to `destination`.
template <std::uniform_random_bit_generator G>
void compose_into(password_pools& pools, char* destination, G& generator);

// A password of length n in [min_length, max_length], drawn with
// `generator`, whose words are 32 bits, its punctuation from `punctuation`
// as password_pools takes it.
template <std::uniform_random_bit_generator G>
password_text compose_password(
    int n, G& generator, std::string_view punctuation = punctuation_marks);

// --- implementation ---

template <std::uniform_random_bit_generator G>
void compose_into(password_pools& pools, char* destination, G& generator) {
  constexpr int bits = word_bits<G>();
  static_assert(bits == 32, "password_pools batches indices for 32-bit words");
  // Each character takes two indices: a step of a Fisher-Yates shuffle of
  // its class's pool, stopped after the characters the class gives, picks
  // it; then a step of an inside-out Fisher-Yates shuffle of the password
  // puts it at a uniform place among those written so far, and the one it
  // displaces at the end (the first character has only the one place). The
  // password is a uniform shuffle of uniform picks, written once.
  std::uint32_t placed = 0;
  for (std::size_t b = 0; b < pools.batch_count; ++b) {
    const password_pools::batch& batch = pools.batches[b];
    std::uint64_t word = draw_batch(generator, batch.indices);
    for (const std::uint32_t end = placed + batch.characters; placed < end;
         ++placed) {
      char* const pool = pools.characters.data() + pools.rest_of_pool[placed];
      const std::uint32_t pick =
          take_index<bits>(word, pools.left_in_pool[placed]);
      const std::uint32_t place = take_index<bits>(word, placed + 1);
      const char picked = pool[pick];
      pool[pick] = pool[0];
      pool[0] = picked;
      destination[placed] = destination[place];
      destination[place] = picked;
    }
  }
}

template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               std::string_view punctuation) {
  password_pools pools(n, punctuation);
  password_text password;
  compose_into(pools, password.characters.data(), generator);
  password.length = pools.length;
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
