// SPDX-License-Identifier: ISC
#include "text/word_forms.h"

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace passmint {
namespace {

// Bytes of UTF-8 from U+0300 (0xCC 0x80) on.
constexpr unsigned char first_combining_lead = 0xCC;

// The Hangul jamo that NFC joins to a leading consonant (the vowels) or to
// a syllable of two jamo (the final consonants), by the algorithm of
// Unicode's chapter 3.12 rather than a decomposition.
constexpr char32_t first_joined_vowel = U'\u1161';
constexpr char32_t last_joined_vowel = U'\u1175';
constexpr char32_t first_joined_final = U'\u11A8';
constexpr char32_t last_joined_final = U'\u11C2';

// Every code point decomposes into at most four (U+1F82 and its kin), so
// four a byte of input is room enough.
constexpr std::size_t decomposition_room = 4 * longest_composed_input;

// Where composed_form works: in static storage, as the program runs within
// a small stack. The words of a list are no secret.
std::array<utf8proc_int32_t, decomposition_room> decomposition;

}  // namespace

word_character word_character_of(char32_t c) {
  if (c < 0x80) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')
               ? word_character::letter
               : word_character::other;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return word_character::letter;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return word_character::mark;
    default:
      return word_character::other;
  }
}

bool may_begin_word(char32_t c) {
  return word_character_of(c) == word_character::letter &&
         !(c >= first_joined_vowel && c <= last_joined_vowel) &&
         !(c >= first_joined_final && c <= last_joined_final);
}

char32_t title_case(char32_t c) {
  return static_cast<char32_t>(
      utf8proc_totitle(static_cast<utf8proc_int32_t>(c)));
}

bool below_combining_marks(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) >= first_combining_lead) {
      return false;
    }
  }
  return true;
}

std::size_t composed_form(std::string_view text, std::span<char> out) {
  const std::size_t too_long = out.size() + 1;
  if (text.size() > longest_composed_input) {
    return too_long;
  }
  if (below_combining_marks(text)) {
    if (text.size() > out.size()) {
      return too_long;
    }
    std::memcpy(out.data(), text.data(), text.size());
    return text.size();
  }
  constexpr auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  const utf8proc_ssize_t points = utf8proc_decompose(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), decomposition.data(),
      static_cast<utf8proc_ssize_t>(decomposition.size()), options);
  if (points < 0 || static_cast<std::size_t>(points) > decomposition.size()) {
    return too_long;
  }
  // Composes in place and writes the UTF-8 over the code points.
  const utf8proc_ssize_t size =
      utf8proc_reencode(decomposition.data(), points, options);
  if (size < 0 || static_cast<std::size_t>(size) > out.size()) {
    return too_long;
  }
  std::memcpy(out.data(), decomposition.data(), static_cast<std::size_t>(size));
  return static_cast<std::size_t>(size);
}

}  // namespace passmint
