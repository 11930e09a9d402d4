// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_WORD_LIST_H_
#define PASSMINT_COMPOSITION_WORD_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

// The longest word, in bytes of UTF-8 as written, that a list may hold.
inline constexpr std::size_t longest_word_size = 128;
// Bytes that can be read from the start of any word of a list: the words are
// followed by padding, so that a word is copied in fixed-width moves.
inline constexpr std::size_t word_read_width = 16;

// The words passphrases are drawn from, as they are written (capitalized,
// where a passphrase's words are): all letters, each word's first a letter,
// distinct, none more than longest_word_size bytes. Grouped by length in
// characters (code points), shorter first. The value points at arrays that
// outlive it: the built-in ones, or those of a list read by read_word_list.
struct word_list {
  // The words one after another, followed by word_read_width bytes of
  // padding: word i is letters[starts[i]] up to letters[starts[i + 1]].
  const char* letters;
  const std::uint32_t* starts;  // count + 1 of them
  std::uint32_t count;
  std::uint32_t longest;  // bytes of the longest word
  // The words of c characters are those from length_starts[c] up to
  // length_starts[c + 1], for c from 0 to longest_characters.
  const std::uint32_t* length_starts;  // longest_characters + 2 of them
  std::uint32_t longest_characters;
};

// Word i of `list`, for i < list.count.
inline std::string_view word_at(const word_list& list, std::uint32_t i) {
  return {list.letters + list.starts[i],
          static_cast<std::size_t>(list.starts[i + 1] - list.starts[i])};
}

// The built-in list: the EFF's large word list (data/eff_large_wordlist.txt,
// CC BY 3.0 US, 7,776 words) without its four words that hold a hyphen
// (drop-down, felt-tip, t-shirt, yo-yo), which would let a hyphen inside a
// word pass for a separator. The rest are 3 to 9 letters a-z each, none the
// beginning of another; cmake/word_list.cmake compiles them in, lowercase
// and capitalized, as read_word_list would lay them out.
inline constexpr std::uint32_t built_in_word_count = 7772;
inline constexpr std::uint32_t built_in_longest_word = 9;
extern const char built_in_letters[];
extern const char built_in_capitals[];
extern const std::uint32_t built_in_starts[built_in_word_count + 1];
extern const std::uint32_t built_in_length_starts[built_in_longest_word + 2];

// The built-in list, its words lowercase or with a capital first.
inline constexpr word_list built_in_words(bool capitalize) {
  return {capitalize ? built_in_capitals : built_in_letters,
          built_in_starts,
          built_in_word_count,
          built_in_longest_word,
          built_in_length_starts,
          built_in_longest_word};
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_WORD_LIST_H_
