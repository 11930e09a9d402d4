// SPDX-License-Identifier: ISC
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "composition/entropy.h"

namespace passmint {

bool read_entropy(std::span<unsigned char> bytes, entropy_error& error) {
  // The system's preferred generator, which Windows keys from its own
  // entropy pool; one call takes at most a ULONG's worth of bytes.
  constexpr std::size_t largest_request = 1U << 30U;
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), largest_request);
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(size),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      error = static_cast<entropy_error>(status);
      return false;
    }
    bytes = bytes.subspan(size);
  }
  return true;
}

void end_run_without_entropy(entropy_error error) {
  // The failure is an NTSTATUS, which the system's message table does not
  // describe: its number is the reason given.
  char line[160];
  const int size = std::snprintf(
      line, sizeof line, "passmint: %.*s: 0x%08lX\r\n",
      static_cast<int>(entropy_failure.size()), entropy_failure.data(), error);
  DWORD written = 0;
  if (size > 0) {
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(size),
              &written, nullptr);
  }
  ExitProcess(EXIT_FAILURE);
}

}  // namespace passmint
