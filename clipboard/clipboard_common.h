// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_
#define PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_

// What the platforms' clipboard files share; not for other layers.

#include <cstdint>
#include <span>
#include <string_view>

namespace passmint {

// The first of the hidden arguments that start the detached process.
inline constexpr std::string_view clipboard_helper_option =
    "--clipboard-helper";

// Reads `digits`, ASCII decimal digits only, as a number no larger than
// `largest`. Returns false for anything else.
bool read_decimal(std::string_view digits, std::uint64_t largest,
                  std::uint64_t& value);

// Writes `value` in decimal digits, followed by a NUL, into `buffer`, which
// must hold 21 characters; returns the digits.
std::string_view write_decimal(std::uint64_t value, std::span<char> buffer);

// Reads the seconds argument of the hidden arguments.
bool read_clipboard_seconds(std::string_view digits, unsigned& seconds);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_
