// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_CODE_POINTS_H_
#define PASSMINT_TEXT_CODE_POINTS_H_

#include <cstddef>
#include <string_view>

namespace passmint {

// The value a decoder gives for bytes that encode no code point.
inline constexpr char32_t no_code_point = U'\U0010FFFF' + 1;

// How many bytes a UTF-8 sequence starting with `lead` has (1 to 4), or 0
// when no well-formed sequence can start with that byte.
std::size_t utf8_sequence_size(unsigned char lead);

// The code point that `sequence`, all of it, encodes as well-formed UTF-8,
// or no_code_point.
char32_t decode_utf8(std::string_view sequence);

// Writes the UTF-8 form of the Unicode scalar value c at `out`, which has
// room for 4 bytes, and returns how many bytes it took (1 to 4).
std::size_t encode_utf8(char32_t c, char* out);

// Whether a terminal shows c as itself: false for no_code_point, for
// controls (C0, DEL and C1), format characters (bidi controls among them),
// line and paragraph separators, surrogates, private-use and unassigned
// code points.
bool is_printable(char32_t c);

// Whether c has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The value (0 to 9) of c when it is a decimal digit of any script, Unicode
// category Nd; otherwise -1.
int decimal_digit_value(char32_t c);

// A stretch of consecutive Nd code points, `size` of them from `first`:
// one run of ten digits valued 0 to 9, or several such runs in a row (the
// fifty mathematical digits).
struct digit_stretch {
  char32_t first = U'0';
  char32_t size = 10;
};

// The same, where `stretch` is the stretch that the last digit came from,
// and is kept up to date: a digit of that stretch is valued without a
// look-up, so that a long number of one script costs about what an ASCII
// one does, whichever of the stretch's runs its digits come from.
int decimal_digit_value(char32_t c, digit_stretch& stretch);

// The version of Unicode whose character data the two properties follow.
std::string_view unicode_version();

// The version of utf8proc, the library the properties come from.
std::string_view utf8proc_library_version();

}  // namespace passmint

#endif  // PASSMINT_TEXT_CODE_POINTS_H_
