// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_SECRET_TEXT_H_
#define PASSMINT_COMPOSITION_SECRET_TEXT_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "system/secret_memory.h"

namespace passmint {

// Up to `capacity` characters of a secret (a password, a passphrase) in a
// fixed buffer that is wiped when the value goes away, so that the secret
// never outlives its use. Moving copies the buffer, and both copies are
// wiped; there are no other copies.
template <std::size_t capacity>
struct secret_text {
  std::array<char, capacity> characters{};
  std::size_t length = 0;

  secret_text() = default;
  secret_text(const secret_text&) = delete;
  secret_text& operator=(const secret_text&) = delete;
  secret_text(secret_text&& other) noexcept
      : characters(other.characters), length(other.length) {}
  secret_text& operator=(secret_text&&) = delete;
  ~secret_text() { wipe_memory(characters.data(), characters.size()); }

  [[nodiscard]] std::string_view view() const {
    return {characters.data(), length};
  }

  // Adds `text` at the end; the caller makes sure that it fits.
  void append(std::string_view text) {
    if (!text.empty()) {  // an empty view's data() may be null
      std::memcpy(characters.data() + length, text.data(), text.size());
      length += text.size();
    }
  }
};

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_SECRET_TEXT_H_
