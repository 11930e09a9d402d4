// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSWORD_H_
#define PASSMINT_COMPOSITION_PASSWORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

#include "composition/classes.h"
#include "composition/keystream_generator.h"
#include "composition/length.h"
#include "composition/secret_text.h"
#include "composition/uniform_index.h"

namespace passmint {

// A password's characters, wiped when the value goes away.
using password_text = secret_text<max_length>;

// What a password is made of, beyond its length: the pools its classes are
// drawn from, and whether it starts with a letter.
struct password_rules {
  character_pools pools = make_pools();
  bool letter_first = false;
};

// The rules of a password that nothing was asked of: made once, at compile
// time, where a password_rules{} argument would make its pools again for
// every password.
inline constexpr password_rules default_rules{};

// What composing passwords of one length and rules needs, worked out once
// for any number of them: the four pools, one after another, for each
// character of a password where it is picked from and among how many places
// it is put, and the batches of indices it draws.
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

  // The pools of passwords of length n in [min_length, max_length] made by
  // `rules`, whose pools hold at least as many characters of each class as
  // class_counts_for(n) takes.
  explicit password_pools(int n, const password_rules& rules = default_rules);
  password_pools(const password_pools&) = delete;
  password_pools& operator=(const password_pools&) = delete;
  ~password_pools();

  std::uint32_t length;
  std::array<char, pooled_characters> characters;
  // For each character of a password: where what is left of its class's
  // pool starts in `characters`, and how many characters are left there.
  std::array<std::uint8_t, max_length> rest_of_pool;
  std::array<std::uint8_t, max_length> left_in_pool;
  // For character k: k + 1 places, the first k + 1 of the password; or,
  // with a letter first, k places for a character after the letters, all
  // but the first.
  std::array<std::uint8_t, max_length> places;
  std::size_t batch_count;
  std::array<batch, max_length> batches;
};

// Writes a password of pools.length characters, drawn with `generator`,
// whose words are 32 bits, to `destination`.
template <std::uniform_random_bit_generator G>
void compose_into(password_pools& pools, char* destination, G& generator);

// A password of length n in [min_length, max_length] made by `rules`, as
// password_pools takes them, drawn with `generator`, whose words are 32
// bits.
template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               const password_rules& rules = default_rules);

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
  //
  // The letters are picked first (the lowercase ones, then the uppercase
  // ones). With a letter first, the characters after them are put only
  // among the places but the first: the letters' shuffle has left a uniform
  // letter there, and the rest, shuffled on among the other places, in a
  // uniform order. So every password with a letter first stays equally
  // likely, for no draw more than any other password.
  std::uint32_t placed = 0;
  for (std::size_t b = 0; b < pools.batch_count; ++b) {
    const password_pools::batch& batch = pools.batches[b];
    std::uint64_t word = draw_batch(generator, batch.indices);
    for (const std::uint32_t end = placed + batch.characters; placed < end;
         ++placed) {
      char* const pool = pools.characters.data() + pools.rest_of_pool[placed];
      const std::uint32_t pick =
          take_index<bits>(word, pools.left_in_pool[placed]);
      const std::uint32_t places = pools.places[placed];
      const std::uint32_t place =
          placed + 1 - places + take_index<bits>(word, places);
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
                               const password_rules& rules) {
  password_pools pools(n, rules);
  password_text password;
  compose_into(pools, password.characters.data(), generator);
  password.length = pools.length;
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
