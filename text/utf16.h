// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_UTF16_H_
#define PASSMINT_TEXT_UTF16_H_

// What a Windows console read returns, UTF-16 code units, turned into the
// UTF-8 bytes the answer reader takes. Plain code, so that it is tested on
// every platform, Ctrl-Z included, which Wine's console never delivers.

#include <cstddef>
#include <string_view>

namespace passmint {

// The most UTF-8 bytes one UTF-16 unit can become.
inline constexpr std::size_t utf8_bytes_per_unit = 3;

// What carries over from one console read to the next.
struct console_decoder {
  bool at_line_start = true;    // the next unit starts a line
  char16_t held_surrogate = 0;  // a high surrogate that ended the last read
};

enum class console_text { data, end_of_input };

// Converts one console read to UTF-8 at `out`, which has room for
// utf8_bytes_per_unit * (units.size() + 1) bytes, and sets `written`. A read
// that starts a line with Ctrl-Z (U+001A) is the end of input, as Windows
// console programs take it. A high surrogate that ends the read waits for
// its pair in the next one, so `written` can be 0; a surrogate without its
// pair becomes U+FFFD.
console_text decode_console_read(console_decoder& decoder,
                                 std::u16string_view units, char* out,
                                 std::size_t& written);

// Starts afresh on a new line, as after an interrupt drops the line typed.
void reset(console_decoder& decoder);

}  // namespace passmint

#endif  // PASSMINT_TEXT_UTF16_H_
