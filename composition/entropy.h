// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_ENTROPY_H_
#define PASSMINT_COMPOSITION_ENTROPY_H_

// The operating system's entropy source. One implementation per platform
// (entropy-posix.cpp, entropy-win32.cpp), chosen by the build.

#include <span>
#include <string_view>

namespace passmint {

// Why the source failed: errno, or the NTSTATUS of BCryptGenRandom on
// Windows.
using entropy_error = unsigned long;

// Fills `bytes` from the kernel's entropy source, waiting until the source
// is ready. Returns false, with `error` set, when any part cannot be read;
// there is no weaker source to fall back on.
bool read_entropy(std::span<unsigned char> bytes, entropy_error& error);

// What a run says, with the reason, when the source cannot be read.
inline constexpr std::string_view entropy_failure =
    "cannot read the operating system's entropy source";

// Reports the entropy failure on standard error and ends the process with
// status 1; for callers that have no way to pass a failure on.
[[noreturn]] void end_run_without_entropy(entropy_error error);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_ENTROPY_H_
