// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_NUMBER_H_
#define PASSMINT_TEXT_NUMBER_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "text/code_points.h"

namespace passmint {

// Reads a whole number as its bytes arrive, in constant memory however long
// the text. The text is a number when, after leading and trailing Unicode
// white space, it is an optional ASCII sign and decimal digits of any
// script, with single underscores allowed between two digits. Bytes that
// are not well-formed UTF-8 make it not a number.
struct number_reader {
  enum class phase : std::uint8_t {
    leading_space,
    after_sign,
    in_digits,
    after_underscore,
    trailing_space,
    rejected,
  };
  phase state = phase::leading_space;
  bool negative = false;
  bool too_large = false;                  // the magnitude went past 2^64 - 1
  std::uint64_t magnitude = 0;             // exact unless too_large
  digit_stretch digits;                    // the stretch of the last digit read
  std::array<unsigned char, 4> pending{};  // a code point's bytes so far
  std::uint8_t pending_size = 0;
};

// Reads the next bytes of the text.
void read_more(number_reader& reader, std::string_view bytes);

// What a text amounts to.
struct whole_number {
  bool is_number = false;
  bool negative = false;        // below zero: -0 is zero
  bool too_large = false;       // magnitude 2^64 or more
  std::uint64_t magnitude = 0;  // exact unless too_large
};

// The number the bytes read so far make, taken as the whole text.
whole_number number_so_far(const number_reader& reader);

// The number a whole text makes.
whole_number read_number(std::string_view text);

}  // namespace passmint

#endif  // PASSMINT_TEXT_NUMBER_H_
