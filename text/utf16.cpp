// SPDX-License-Identifier: ISC
#include "text/utf16.h"

#include "text/code_points.h"

namespace passmint {
namespace {

constexpr char16_t end_of_file_mark = u'\x1a';  // Ctrl-Z
constexpr char32_t replacement_character = U'\xfffd';

constexpr char16_t high_surrogate_first = 0xD800;
constexpr char16_t low_surrogate_first = 0xDC00;
constexpr char16_t surrogate_end = 0xE000;  // one past the last low one
constexpr char32_t supplementary_first = 0x10000;
constexpr unsigned surrogate_bits = 10;

bool is_high_surrogate(char16_t unit) {
  return unit >= high_surrogate_first && unit < low_surrogate_first;
}

bool is_low_surrogate(char16_t unit) {
  return unit >= low_surrogate_first && unit < surrogate_end;
}

}  // namespace

std::size_t decode_utf16(utf16_decoder& decoder, std::u16string_view units,
                         char* out) {
  std::size_t written = 0;
  for (const char16_t unit : units) {
    if (decoder.held_surrogate != 0) {
      const char16_t high = decoder.held_surrogate;
      // Cleared before the pair is tested, so that neither outcome leaves the old surrogate held.
      decoder.held_surrogate = 0;
      if (is_low_surrogate(unit)) {
        // Each half gives ten bits. For D83D DE00 the high half is 0x3D, shifted to 0xF400, the
        // low half adds 0x200, and 0x10000 + 0xF600 is U+1F600.
        const char32_t c = supplementary_first +
                           ((static_cast<char32_t>(high - high_surrogate_first)
                             << surrogate_bits) |
                            static_cast<char32_t>(unit - low_surrogate_first));
        written += encode_utf8(c, out + written);
        continue;
      }
      // The held surrogate has no pair, yet this unit is still to be read below and may be held in
      // turn. One left over from the last piece is why `out` needs room for one unit more than
      // `units` has.
      written += encode_utf8(replacement_character, out + written);
    }
    if (is_high_surrogate(unit)) {
      decoder.held_surrogate = unit;
    } else if (is_low_surrogate(unit)) {
      written += encode_utf8(replacement_character, out + written);
    } else {
      written += encode_utf8(unit, out + written);
    }
  }
  return written;
}

std::size_t finish_utf16(utf16_decoder& decoder, char* out) {
  if (decoder.held_surrogate == 0) {
    return 0;
  }
  decoder.held_surrogate = 0;
  return encode_utf8(replacement_character, out);
}

console_text decode_console_read(console_decoder& decoder,
                                 std::u16string_view units, char* out,
                                 std::size_t& written) {
  written = 0;
  // Leaves at_line_start as it was; front() and back() below need at least one unit.
  if (units.empty()) {
    return console_text::data;
  }
  // Only the first unit counts: a Ctrl-Z further on is converted as data. No surrogate waits here,
  // since a line starts only afresh or after a newline.
  if (decoder.at_line_start && units.front() == end_of_file_mark) {
    return console_text::end_of_input;
  }
  written = decode_utf16(decoder.text, units, out);
  decoder.at_line_start = units.back() == u'\n';
  return console_text::data;
}

void reset(console_decoder& decoder) { decoder = console_decoder{}; }

}  // namespace passmint
