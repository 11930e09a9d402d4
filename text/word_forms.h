// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_WORD_FORMS_H_
#define PASSMINT_TEXT_WORD_FORMS_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace passmint {

// What a character is to a word of a passphrase: a letter (Unicode's
// categories L), a combining mark (M), or anything else.
enum class word_character : unsigned char { letter, mark, other };

word_character word_character_of(char32_t c);

// Whether a word may begin with c: a letter that Unicode's composed form
// (NFC) joins to no character before it. Of the letters, only the Hangul
// vowel and final jamo join one before them (into a syllable); every other
// letter, and the digits and ASCII marks of a separator, end what composes
// before them.
bool may_begin_word(char32_t c);

// The title case of c, one code point for one, as utf8proc has it; c
// itself when it has none. ß becomes ẞ (U+1E9E), never "Ss".
char32_t title_case(char32_t c);

// The most bytes of UTF-8 that composed_form reads.
inline constexpr std::size_t longest_composed_input = 512;

// Writes the composed form (NFC) of `text`, which is well-formed UTF-8 of
// at most longest_composed_input bytes, at `out`, and returns its size; or
// returns out.size() + 1 when `text` is longer or its form does not fit.
// Text whose code points all lie below U+0300 is its own composed form.
std::size_t composed_form(std::string_view text, std::span<char> out);

// Whether every code point of well-formed UTF-8 `text` lies below U+0300,
// which makes it its own composed form: no character there decomposes, and
// none is the second of a pair that composes.
bool below_combining_marks(std::string_view text);

}  // namespace passmint

#endif  // PASSMINT_TEXT_WORD_FORMS_H_
