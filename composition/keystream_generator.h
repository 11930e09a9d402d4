// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_
#define PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "composition/entropy.h"

namespace passmint {

inline constexpr std::size_t generator_key_size = 32;

// A cryptographically secure generator of uniform 32-bit words: the ChaCha20
// keystream under a 256-bit key, made a block at a time. Every refill
// replaces the key with the first bytes of its own keystream and each word is
// zeroed as it is handed out, so a later look at memory reveals nothing that
// was drawn before (fast key erasure, as in OpenBSD's arc4random).
struct keystream_generator {
  using result_type = std::uint32_t;

  std::array<unsigned char, generator_key_size> key{};
  std::array<result_type, 248> words{};
  std::size_t next = std::tuple_size_v<decltype(words)>;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() {
    if (next == words.size()) {
      refill(*this);
    }
    const result_type word = words[next];
    words[next++] = 0;
    return word;
  }

  // Replaces the key and the words with the next keystream block.
  static void refill(keystream_generator& generator);
};

// A generator whose stream is fixed by `key`: for tests and fuzzing.
keystream_generator keyed_generator(
    std::span<const unsigned char, generator_key_size> key);

// A generator keyed from a small number, for reproducible tests.
keystream_generator seeded_generator(std::uint64_t seed);

// Wipes the key and every word not yet drawn.
void forget(keystream_generator& generator);

// Keys the run-wide generator from the operating system's entropy source.
// Returns false, leaving it unkeyed, when no sound entropy can be had:
// `error` then says why, or is 0 when libsodium could not start.
bool seed_run_generator(entropy_error& error);

// The run-wide generator; seed_run_generator() must have succeeded first.
keystream_generator& run_generator();

// Wipes the run-wide generator's state at the end of the run.
void forget_run_generator();

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_
