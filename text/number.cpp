// SPDX-License-Identifier: ISC
#include "text/number.h"

#include <cstddef>
#include <limits>

#include "text/code_points.h"

namespace passmint {
namespace {

constexpr unsigned char ascii_limit = 0x80;
constexpr std::uint64_t largest_magnitude =
    std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t radix = 10;

void take_digit(number_reader& reader, int value) {
  const auto digit = static_cast<std::uint64_t>(value);
  if (reader.magnitude > (largest_magnitude - digit) / radix) {
    reader.too_large = true;
  } else {
    reader.magnitude = reader.magnitude * radix + digit;
  }
  reader.state = number_reader::phase::in_digits;
}

void take_code_point(number_reader& reader, char32_t c) {
  using phase = number_reader::phase;
  const bool space = is_white_space(c);
  const int digit = space ? -1 : decimal_digit_value(c, reader.digits);
  switch (reader.state) {
    case phase::leading_space:
      if (space) {
        return;
      }
      if (c == U'+' || c == U'-') {
        reader.negative = c == U'-';
        reader.state = phase::after_sign;
        return;
      }
      break;
    case phase::after_sign:
    case phase::after_underscore:
      break;
    case phase::in_digits:
      if (c == U'_') {
        reader.state = phase::after_underscore;
        return;
      }
      if (space) {
        reader.state = phase::trailing_space;
        return;
      }
      break;
    case phase::trailing_space:
      if (!space) {
        reader.state = phase::rejected;
      }
      return;
    case phase::rejected:
      return;
  }
  if (digit >= 0) {
    take_digit(reader, digit);
  } else {
    reader.state = phase::rejected;
  }
}

// Feeds one byte through an incremental UTF-8 decoder. The lead byte tells
// how many bytes its sequence has; they are gathered and the complete
// sequence is then checked and decoded. So a code point split across reads
// is neither lost nor taken early, and a sequence that is ill-formed
// anywhere (a bad lead or continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF) rejects the text.
void take_byte(number_reader& reader, unsigned char byte) {
  // ASCII, nearly every answer, needs no decoding.
  if (reader.pending_size == 0 && byte < ascii_limit) {
    take_code_point(reader, byte);
    return;
  }
  reader.pending[reader.pending_size++] = byte;
  const std::size_t size = utf8_sequence_size(reader.pending[0]);
  if (reader.pending_size < size) {
    return;
  }
  const char32_t c =
      decode_utf8({reinterpret_cast<const char*>(reader.pending.data()),
                   reader.pending_size});
  reader.pending_size = 0;
  if (c == no_code_point) {
    reader.state = number_reader::phase::rejected;
    return;
  }
  take_code_point(reader, c);
}

}  // namespace

void read_more(number_reader& reader, std::string_view bytes) {
  for (const char byte : bytes) {
    if (reader.state == number_reader::phase::rejected) {
      return;
    }
    take_byte(reader, static_cast<unsigned char>(byte));
  }
}

whole_number number_so_far(const number_reader& reader) {
  using phase = number_reader::phase;
  const bool complete =
      reader.pending_size == 0 && (reader.state == phase::in_digits ||
                                   reader.state == phase::trailing_space);
  if (!complete) {
    return {};
  }
  const bool zero = reader.magnitude == 0 && !reader.too_large;
  return {true, reader.negative && !zero, reader.too_large, reader.magnitude};
}

whole_number read_number(std::string_view text) {
  number_reader reader;
  read_more(reader, text);
  return number_so_far(reader);
}

}  // namespace passmint
