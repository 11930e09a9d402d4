// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_PASSWORD_H_
#define PASSMINT_COMPOSITION_PASSWORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "composition/classes.h"
#include "composition/keystream_generator.h"
#include "composition/length.h"
#include "composition/uniform_index.h"
#include "system/secret_memory.h"

namespace passmint {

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

// What a password is made of, beyond its length: the pools its classes are
// drawn from, and whether it starts with a letter.
struct password_rules {
  character_pools pools = make_pools();
  bool letter_first = false;
};

// A password of length n in [min_length, max_length], drawn with
// `generator`, its characters from rules.pools, which hold at least as
// many characters of each class as class_counts_for(n) takes.
template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               const password_rules& rules = {});

// --- implementation ---

template <std::uniform_random_bit_generator G>
password_text compose_password(int n, G& generator,
                               const password_rules& rules) {
  static_assert(generator_span<G>() >= pooled_characters,
                "the generator must yield at least as many values as the "
                "largest pool holds");
  // One scratch pool holds each class's characters in turn. Each class
  // takes the first characters of its pool in a uniform shuffle, so a
  // Fisher-Yates shuffle is run only as far as that.
  std::array<char, punctuation_marks.size()> pool{};
  const class_counts counts = class_counts_for(n);
  password_text password;
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto each = static_cast<character_class>(c);
    const std::string_view characters = pool_of(rules.pools, each);
    const auto size = static_cast<std::uint32_t>(characters.size());
    const auto taken = static_cast<std::uint32_t>(taken_from(counts, each));
    std::memcpy(pool.data(), characters.data(), size);
    shuffle_front(pool.data(), size, taken, generator);
    std::memcpy(password.characters.data() + password.length, pool.data(),
                taken);
    password.length += taken;
  }
  const auto length = static_cast<std::uint32_t>(password.length);
  shuffle_front(password.characters.data(), length, length, generator);
  if (rules.letter_first) {
    // A uniformly chosen letter of the shuffled password swaps places with
    // its first character. Each password with a letter first comes from
    // exactly n shuffles this way (the letter drawn, from any of n places),
    // so all of them stay equally likely.
    const auto letters =
        static_cast<std::uint32_t>(counts.lowercase + counts.uppercase);
    std::uint32_t wanted = uniform_index(generator, letters);
    for (std::uint32_t at = 0; at < length; ++at) {
      const char c = password.characters[at];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (letter && wanted-- == 0) {
        std::swap(password.characters[0], password.characters[at]);
        break;
      }
    }
  }
  wipe_memory(pool.data(), pool.size());
  return password;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_PASSWORD_H_
