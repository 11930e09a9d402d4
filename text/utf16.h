// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_UTF16_H_
#define PASSMINT_TEXT_UTF16_H_

// UTF-16 turned into the UTF-8 that the rest of the program reads: what a
// Windows console read returns, input that starts with a UTF-16 byte-order
// mark, and Windows' command line. Plain code, so that it is tested on every
// platform, Ctrl-Z included, which Wine's console never delivers.

#include <cstddef>
#include <string_view>

namespace passmint {

// The most UTF-8 bytes one UTF-16 unit can become.
inline constexpr std::size_t utf8_bytes_per_unit = 3;

// What carries over from one piece of UTF-16 text to the next.
struct utf16_decoder {
  char16_t held_surrogate = 0;  // a high surrogate that ended the last piece
};

// Converts the next units to UTF-8 at `out`, which has room for
// utf8_bytes_per_unit * (units.size() + 1) bytes, and returns how many bytes
// it wrote. A high surrogate that ends the piece waits for its pair in the
// next one; a surrogate without its pair becomes U+FFFD.
std::size_t decode_utf16(utf16_decoder& decoder, std::u16string_view units,
                         char* out);

// Ends the text: a high surrogate still waiting for its pair becomes U+FFFD
// at `out`, which has room for utf8_bytes_per_unit bytes. Returns how many
// bytes it wrote.
std::size_t finish_utf16(utf16_decoder& decoder, char* out);

// What carries over from one console read to the next.
struct console_decoder {
  utf16_decoder text;
  bool at_line_start = true;  // the next unit starts a line
};

enum class console_text { data, end_of_input };

// Converts one console read to UTF-8 at `out`, as decode_utf16 does, and
// sets `written`. A read that starts a line with Ctrl-Z (U+001A) is the end
// of input, as Windows console programs take it.
console_text decode_console_read(console_decoder& decoder,
                                 std::u16string_view units, char* out,
                                 std::size_t& written);

// Starts afresh on a new line, as after an interrupt drops the line typed.
void reset(console_decoder& decoder);

}  // namespace passmint

#endif  // PASSMINT_TEXT_UTF16_H_
