// SPDX-License-Identifier: ISC
#include "text/code_points.h"

#include <utf8proc.h>

namespace passmint {
namespace {

constexpr char32_t ascii_limit = 0x80;
constexpr char32_t next_line = U'\u0085';
constexpr std::size_t longest_sequence = 4;
constexpr char32_t digits_per_run = 10;

utf8proc_category_t category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

bool is_decimal_digit(char32_t c) {
  return category(c) == UTF8PROC_CATEGORY_ND;
}

}  // namespace

std::size_t utf8_sequence_size(unsigned char lead) {
  // utf8proc's table counts C0, C1 and F5 to F7 as leads too; decode_utf8
  // then refuses what they begin, as no well-formed sequence starts so.
  const auto size = utf8proc_utf8class[lead];
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

char32_t decode_utf8(std::string_view sequence) {
  if (sequence.empty() || sequence.size() > longest_sequence) {
    return no_code_point;
  }
  utf8proc_int32_t c = -1;
  // utf8proc_iterate checks the whole form: continuation bytes, overlong
  // forms, surrogates and the range end.
  const utf8proc_ssize_t size = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(sequence.data()),
      static_cast<utf8proc_ssize_t>(sequence.size()), &c);
  if (size != static_cast<utf8proc_ssize_t>(sequence.size()) || c < 0) {
    return no_code_point;
  }
  return static_cast<char32_t>(c);
}

std::size_t encode_utf8(char32_t c, char* out) {
  return static_cast<std::size_t>(
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(c),
                           reinterpret_cast<utf8proc_uint8_t*>(out)));
}

bool is_printable(char32_t c) {
  constexpr char32_t first_printable = U' ';
  constexpr char32_t delete_character = U'\x7f';
  if (c < ascii_limit) {
    return c >= first_printable && c != delete_character;
  }
  if (c == no_code_point) {
    return false;
  }
  switch (category(c)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return false;
    default:
      return true;
  }
}

// utf8proc has no White_Space property, but it follows from the categories:
// the space separators (Zs), the line and paragraph separators (Zl, Zp),
// and six controls, U+0009 to U+000D and U+0085. Every Unicode version so
// far keeps to this, and the tests hold it to the Unicode Character
// Database's own list for the version in use.
bool is_white_space(char32_t c) {
  if ((c >= U'\t' && c <= U'\r') || c == U' ' || c == next_line) {
    return true;
  }
  // ASCII, nearly every answer, has no other white space.
  if (c < ascii_limit) {
    return false;
  }
  switch (category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

// utf8proc has categories but no digit values. Unicode's stability policy
// fixes them: the Nd characters come in runs of ten consecutive code points
// valued 0 to 9 in order, and adjacent runs (the mathematical digits, five
// runs in a row) each start again at 0. So a digit's value is its distance
// from the first of its stretch of Nd code points, modulo ten; the longest
// stretch, the mathematical digits, is 50 long. The whole stretch is
// remembered, not only the run of the last digit: digits that alternate
// between its runs then cost no more than digits of one.
int decimal_digit_value(char32_t c, digit_stretch& stretch) {
  // Below the stretch's first, the distance wraps round past its size.
  if (const char32_t offset = c - stretch.first; offset < stretch.size) {
    // Most numbers keep to the first run of their stretch (ASCII has only
    // one): no division there.
    return static_cast<int>(offset < digits_per_run ? offset
                                                    : offset % digits_per_run);
  }
  if (c >= U'0' && c <= U'9') {
    stretch = digit_stretch{};
    return static_cast<int>(c - U'0');
  }
  if (c < ascii_limit || !is_decimal_digit(c)) {
    return -1;
  }
  char32_t first = c;
  while (first > 0 && is_decimal_digit(first - 1)) {
    --first;
  }
  char32_t end = c + 1;
  while (is_decimal_digit(end)) {
    ++end;
  }
  stretch = {first, end - first};
  return static_cast<int>((c - first) % digits_per_run);
}

int decimal_digit_value(char32_t c) {
  digit_stretch stretch;
  return decimal_digit_value(c, stretch);
}

std::string_view unicode_version() { return utf8proc_unicode_version(); }

std::string_view utf8proc_library_version() { return utf8proc_version(); }

}  // namespace passmint
