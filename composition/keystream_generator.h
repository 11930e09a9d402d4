// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_
#define PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "system/outcome.h"

namespace passmint {

inline constexpr std::size_t generator_key_size = 32;

struct keystream_generator;

// Replaces the generator's key and words with its next keystream block.
void make_next_block(keystream_generator& generator);

// A cryptographically secure generator of uniform 32-bit words: the ChaCha20
// keystream under a 256-bit key, made a block at a time. Every block
// replaces the key with the first bytes of its own block and wipes them
// there, and each word is zeroed as it is handed out, so a later look at
// memory reveals nothing that was drawn before (fast key erasure, as in
// OpenBSD's arc4random).
//
// There is no unkeyed generator: one is made from a key, which
// seed_generator() reads from the operating system. It is neither copied
// nor moved, so its state never lingers in a second place, and it wipes
// itself when it goes away.
struct keystream_generator {
  using result_type = std::uint32_t;
  // Words of keystream a block holds, the next key's among them: whole
  // 64-byte ChaCha20 blocks.
  static constexpr std::size_t block_words = 256;

  // A generator whose stream is fixed by `key`.
  explicit keystream_generator(
      std::span<const unsigned char, generator_key_size> key);
  keystream_generator(const keystream_generator&) = delete;
  keystream_generator& operator=(const keystream_generator&) = delete;
  ~keystream_generator();

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() {
    if (next == block.size()) {
      make_next_block(*this);
    }
    const result_type word = block[next];
    block[next++] = 0;
    return word;
  }
  // The next two words as one of 64 bits, the first the low half: what two
  // calls of operator() give, for one test of what is left in the block.
  std::uint64_t draw_two() {
    constexpr int bits = 32;
    if (block.size() - next < 2) {
      const std::uint64_t low = (*this)();
      return low | std::uint64_t{(*this)()} << bits;
    }
    static_assert(std::endian::native == std::endian::little,
                  "the first word is the low half");
    std::uint64_t both = 0;
    std::memcpy(&both, &block[next], sizeof both);
    block[next] = 0;
    block[next + 1] = 0;
    next += 2;
    return both;
  }

  std::array<unsigned char, generator_key_size> key;
  // The keystream block: the next key's place, wiped, then the words, each
  // zeroed once drawn.
  std::array<result_type, block_words> block{};
  std::size_t next = block_words;  // all words drawn: a block first
};

// Keys `generator` with 256 bits from the operating system's entropy source.
// Leaves `generator` empty, and returns what failed, when another process
// traces this one, the source cannot be read or libsodium cannot start.
failure seed_generator(std::optional<keystream_generator>& generator);

// The version of libsodium, whose ChaCha20 makes the keystream.
std::string_view libsodium_version();

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_KEYSTREAM_GENERATOR_H_
