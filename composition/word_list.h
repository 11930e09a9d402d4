// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_WORD_LIST_H_
#define PASSMINT_COMPOSITION_WORD_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

// The words of passphrases: the EFF's large word list
// (data/eff_large_wordlist.txt, CC BY 3.0 US, 7,776 words) without its four
// words that hold a hyphen (drop-down, felt-tip, t-shirt, yo-yo), which
// would let a hyphen inside a word pass for a separator. The rest are 3 to
// 9 letters a-z each, in ascending order, none the beginning of another.
// cmake/word_list.cmake checks all of that when it compiles the list in as
// the two arrays below, and fails the build if the list is otherwise;
// composition/passphrase.h says why no two passphrases then read alike.
inline constexpr std::uint32_t word_count = 7772;
inline constexpr std::size_t longest_word_length = 9;
// Bytes that can be read from the start of any word: the letters are
// followed by padding, so that a word is copied in one fixed-width move.
inline constexpr std::size_t word_read_width = 16;

// The words' letters one after another, and where each word starts: word i
// is letters word_starts[i] up to word_starts[i + 1]. word_read_width bytes
// can be read at each start.
extern const char word_letters[];
extern const std::uint16_t word_starts[word_count + 1];

// Word i of the list, for i < word_count.
inline std::string_view word_at(std::uint32_t i) {
  return {word_letters + word_starts[i],
          static_cast<std::size_t>(word_starts[i + 1] - word_starts[i])};
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_WORD_LIST_H_
