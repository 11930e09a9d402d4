// SPDX-License-Identifier: ISC
#include "composition/password.h"

namespace passmint {

password_text::password_text(password_text&& other) noexcept
    : characters(other.characters), length(other.length) {}

password_text::~password_text() {
  wipe_memory(characters.data(), characters.size());
}

}  // namespace passmint
