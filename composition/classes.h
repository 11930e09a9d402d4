// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_CLASSES_H_
#define PASSMINT_COMPOSITION_CLASSES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

inline constexpr std::string_view lowercase_letters =
    "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view uppercase_letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view decimal_digits = "0123456789";
// Every printable ASCII character that is neither a letter, a digit nor the
// space, in ascending code order: the punctuation pool unless the caller
// names a set of its own.
inline constexpr std::string_view punctuation_marks =
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Characters that common fonts let a reader take for one another, which
// -B leaves out: the letters I, l and O, which stand next to 1, 0 and each
// other, and the marks ', ` and |, which stand next to each other and to l
// and 1. The digits all stay, so every length keeps the digits it takes.
inline constexpr std::string_view similar_characters = "'IO`l|";

// The classes of a password's characters, in the order the rest of this
// header lists them.
enum class character_class : std::uint8_t {
  lowercase,
  uppercase,
  digit,
  punctuation,
};
inline constexpr std::size_t class_count = 4;

// How many characters of each class a password of length n holds.
struct class_counts {
  int lowercase;
  int uppercase;
  int digits;
  int punctuation;
};

// Class counts of every password of length n in [min_length, max_length].
class_counts class_counts_for(int n);

// How many characters of class `c` a password with `counts` holds.
int taken_from(const class_counts& counts, character_class c);

// The most characters the four pools can hold together.
inline constexpr std::size_t pooled_characters =
    lowercase_letters.size() + uppercase_letters.size() +
    decimal_digits.size() + punctuation_marks.size();

// The characters a password's classes are drawn from: for each class a
// pool of distinct characters in ascending code order.
struct character_pools {
  std::array<char, pooled_characters> characters{};    // the pools in turn
  std::array<std::uint8_t, class_count + 1> starts{};  // pool c starts at
                                                       // starts[c]
};

// The pool of class `c`.
std::string_view pool_of(const character_pools& pools, character_class c);

// The letters, the digits and the marks of `punctuation` (ASCII
// punctuation), each without the characters of `excluded`, and without
// similar_characters too when `exclude_similar` is set; a character
// excluded that no pool holds changes nothing.
constexpr character_pools make_pools(
    std::string_view punctuation = punctuation_marks,
    std::string_view excluded = {}, bool exclude_similar = false);

// Whether every pool holds at least as many characters as a password of
// length n takes from it; otherwise `short_of` names the first class that
// falls short.
bool pools_suffice(const character_pools& pools, int n,
                   character_class& short_of);

// --- implementation ---

constexpr character_pools make_pools(std::string_view punctuation,
                                     std::string_view excluded,
                                     bool exclude_similar) {
  // The punctuation too is taken in the order of punctuation_marks, from
  // which a set given holds distinct characters.
  const std::string_view classes[class_count] = {
      lowercase_letters, uppercase_letters, decimal_digits, punctuation_marks};
  character_pools pools;
  std::size_t size = 0;
  for (std::size_t c = 0; c < class_count; ++c) {
    pools.starts[c] = static_cast<std::uint8_t>(size);
    const bool from_set = c + 1 == class_count;
    for (const char member : classes[c]) {
      const bool left_out =
          excluded.find(member) != std::string_view::npos ||
          (exclude_similar &&
           similar_characters.find(member) != std::string_view::npos);
      if ((!from_set || punctuation.find(member) != std::string_view::npos) &&
          !left_out) {
        pools.characters[size++] = member;
      }
    }
  }
  pools.starts[class_count] = static_cast<std::uint8_t>(size);
  return pools;
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_CLASSES_H_
