// SPDX-License-Identifier: ISC
// Keeping secrets out of reach, the same on every platform, over the
// primitives of system.h.
#include "system/secret_memory.h"

#include <sodium.h>

#include <array>

#include "system/system.h"

namespace passmint {
namespace {

// How far below the caller of lock_stack_window the frames that compose
// and write passwords reach, with room to spare.
constexpr std::size_t secret_stack_reach = std::size_t{16} * 1024;

}  // namespace

void wipe_memory(void* data, std::size_t size) { sodium_memzero(data, size); }

std::span<char> place_secret(std::span<char> fallback, std::size_t size) {
  if (void* const pages = secret_memory(size); pages != nullptr) {
    return {static_cast<char*>(pages), size};
  }
  keep_secret(fallback.data(), size);
  return fallback.first(size);
}

// A byte of each page is written first, top down, so that the stack has
// grown (on Windows: been committed) to hold the whole window.
[[gnu::noinline]] void lock_stack_window() {
  static_assert(secret_stack_reach % page_size == 0);
  std::array<unsigned char, secret_stack_reach> window;
  volatile unsigned char* const bytes = window.data();
  for (std::size_t top = window.size(); top > 0; top -= page_size) {
    bytes[top - 1] = 0;
  }
  bytes[0] = 0;
  lock_memory(window.data(), window.size());
}

}  // namespace passmint
