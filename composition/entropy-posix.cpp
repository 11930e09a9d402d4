// SPDX-License-Identifier: ISC
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "composition/entropy.h"

namespace passmint {

bool read_entropy(std::span<unsigned char> bytes, entropy_error& error) {
  // getrandom(2) without flags blocks until the kernel's pool is
  // initialised and then never blocks again; it needs no file descriptor.
  // A kernel or sandbox without it (ENOSYS, EPERM) gets no password rather
  // than one from a clock-seeded fallback.
  while (!bytes.empty()) {
    const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
    if (count > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    error = count < 0 ? static_cast<entropy_error>(errno) : EIO;
    return false;
  }
  return true;
}

void end_run_without_entropy(entropy_error error) {
  constexpr std::string_view program = "passmint: ";
  constexpr std::string_view separator = ": ";
  constexpr std::string_view line_end = "\n";
  const std::string_view reason = std::strerror(static_cast<int>(error));
  for (const std::string_view part :
       {program, entropy_failure, separator, reason, line_end}) {
    if (write(STDERR_FILENO, part.data(), part.size()) < 0) {
      break;
    }
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace passmint
