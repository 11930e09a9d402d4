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
  // Characters whose indices are drawn from one word: a word of the
  // generator, or two side by side (`wide`) while one would reject more
  // than one word in 16.
  struct batch {
    index_batch indices;
    std::size_t end;  // the character after its last
    bool wide;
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
  // For character k of a password, the upper bounds of its two indices
  // and where its pick starts: how many characters are left of its class's
  // pool, and where in `characters` they start; and the places it may go
  // to: k + 1, the first k + 1 of the password, or, with a letter first,
  // k for a character after the letters, all but the first. 64 bits wide,
  // as the digits are taken.
  std::array<std::uint64_t, max_length> left_in_pool;
  std::array<char*, max_length> rest_of_pool;
  std::array<std::uint64_t, max_length> places;
  std::size_t batch_count;
  std::array<batch, max_length> batches;
};

// Writes a password of pools.length characters, drawn with `generator`,
// whose words are 32 bits, to `destination`. Inlined into the loop that
// calls it, the stream's, which then sets up each password's work once.
template <std::uniform_random_bit_generator G>
[[gnu::always_inline]] inline void compose_into(password_pools& pools,
                                                char* destination,
                                                G& generator);

// A password of length n in [min_length, max_length] made by `rules`, as
// password_pools takes them, drawn with `generator`, whose words are 32
// bits.
template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               const password_rules& rules = default_rules);

// --- implementation ---

template <std::uniform_random_bit_generator G>
inline void compose_into(password_pools& pools, char* destination,
                         G& generator) {
  static_assert(word_bits<G>() == 32,
                "password_pools batches indices for 32-bit words");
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
  //
  // The indices are the digits of a batch's word, taken as 64 bits. A
  // batch of one 32-bit word w stands in its high half, as w * 2^32: the
  // high half of w * 2^32 * b is the high half of w * b in 32 bits, and the
  // low half what is left of it, again times 2^32, so each digit is the one
  // a 32-bit word would give.
  //
  // Character k goes to place k - i for an index i below its number of
  // places, which counts down from k as i counts up: the same places, each
  // as likely.
  constexpr int bits = 64;
  const auto draw = [&generator](const password_pools::batch& batch) {
    constexpr int narrow_bits = 32;
    return batch.wide ? draw_double_batch(generator, batch.indices)
                      : draw_batch(generator, batch.indices) << narrow_bits;
  };
  // The first character has the one place: it takes no index for it.
  std::uint64_t word = draw(pools.batches[0]);
  {
    char* const pool = pools.rest_of_pool[0];
    char* const picked_at =
        pool + take_index<bits>(word, pools.left_in_pool[0]);
    const char picked = *picked_at;
    *picked_at = *pool;
    *pool = picked;
    *destination = picked;
  }
  std::size_t k = 1;
  for (std::size_t b = 0;;) {
    for (const std::size_t end = pools.batches[b].end; k < end; ++k) {
      char* const pool = pools.rest_of_pool[k];
      char* const picked_at =
          pool + take_index<bits>(word, pools.left_in_pool[k]);
      const char picked = *picked_at;
      *picked_at = *pool;
      *pool = picked;
      char* const placed = destination + k;
      char* const place = placed - take_index<bits>(word, pools.places[k]);
      *placed = *place;
      *place = picked;
    }
    if (++b == pools.batch_count) {
      return;
    }
    word = draw(pools.batches[b]);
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
