// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_TEST_SUPPORT_H_
#define PASSMINT_TESTS_TEST_SUPPORT_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composition/passphrase.h"
#include "composition/password.h"

namespace passmint {

// The key a small number stands for, so that a test's generator gives the
// same stream every run: keystream_generator generator{numbered_key(42)}.
inline std::array<unsigned char, generator_key_size> numbered_key(
    std::uint64_t number) {
  std::array<unsigned char, generator_key_size> key{};
  std::memcpy(key.data(), &number, sizeof number);
  return key;
}

// The four character classes, in the order of class_counts.
enum class char_class { lowercase, uppercase, digit, punctuation, none };

inline constexpr std::array<std::string_view, 4> class_pools = {
    lowercase_letters, uppercase_letters, decimal_digits, punctuation_marks};

// The class whose pool holds c, or none. A table, because the statistics
// tests ask this of every character of ten million passwords.
inline char_class class_of(char c) {
  static constexpr std::array<char_class, 256> classes = [] {
    std::array<char_class, 256> table{};
    table.fill(char_class::none);
    for (std::size_t i = 0; i < class_pools.size(); ++i) {
      for (const char member : class_pools[i]) {
        table[static_cast<unsigned char>(member)] = static_cast<char_class>(i);
      }
    }
    return table;
  }();
  return classes[static_cast<unsigned char>(c)];
}

// How many characters of each class the text holds.
inline class_counts count_classes(std::string_view text) {
  class_counts counts{0, 0, 0, 0};
  for (const char c : text) {
    switch (class_of(c)) {
      case char_class::lowercase:
        ++counts.lowercase;
        break;
      case char_class::uppercase:
        ++counts.uppercase;
        break;
      case char_class::digit:
        ++counts.digits;
        break;
      case char_class::punctuation:
        ++counts.punctuation;
        break;
      case char_class::none:
        break;
    }
  }
  return counts;
}

inline bool operator==(const class_counts& a, const class_counts& b) {
  return a.lowercase == b.lowercase && a.uppercase == b.uppercase &&
         a.digits == b.digits && a.punctuation == b.punctuation;
}

// Whether no character occurs twice in the text.
inline bool all_distinct(std::string_view text) {
  std::array<bool, 256> seen{};
  for (const char c : text) {
    bool& slot = seen[static_cast<unsigned char>(c)];
    if (slot) {
      return false;
    }
    slot = true;
  }
  return true;
}

// What keeps `password` from being one that compose_password makes for its
// length, or an empty view when nothing does: 6 to 50 distinct characters,
// each from one of the four pools, in the class counts of that length. The
// one password check of the tests and the fuzzers.
inline std::string_view password_flaw(std::string_view password) {
  if (password.size() < static_cast<std::size_t>(min_length) ||
      password.size() > static_cast<std::size_t>(max_length)) {
    return "a length outside 6 to 50";
  }
  if (!all_distinct(password)) {
    return "a character repeats";
  }
  const class_counts counts = count_classes(password);
  if (counts.lowercase + counts.uppercase + counts.digits +
          counts.punctuation !=
      static_cast<int>(password.size())) {
    return "a character from no pool";
  }
  if (!(counts == class_counts_for(static_cast<int>(password.size())))) {
    return "class counts other than its length's";
  }
  return {};
}

// --- passphrases ---

// The words of `list` as passphrases write them, in ascending byte order.
inline std::vector<std::string_view> sorted_words(const word_list& list) {
  std::vector<std::string_view> words;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    words.push_back(word_at(list, i));
  }
  std::sort(words.begin(), words.end());
  return words;
}

// The built-in list as passphrases of `settings` write it, sorted.
inline std::span<const std::string_view> built_in_sorted(bool capitalize) {
  static const std::vector<std::string_view> lowercase =
      sorted_words(built_in_words(false));
  static const std::vector<std::string_view> capitals =
      sorted_words(built_in_words(true));
  return capitalize ? capitals : lowercase;
}

// Reads a text back as a passphrase of `settings` in every way the word
// list allows: distinct words of `list` (as written, ascending) joined by
// the separator, and one digit after one of the words if asked. Every word
// of the list is tried at every place, so it finds every reading there is,
// whatever composed the text.
struct passphrase_reader {
  const passphrase_settings& settings;
  std::span<const std::string_view> list;
  std::vector<std::string_view> taken;  // the words read so far
};

// How many readings `rest` has after the words already taken, and after the
// digit if `digit_read`.
inline std::uint64_t readings_of_rest(passphrase_reader& reader,
                                      std::string_view rest, bool digit_read) {
  const passphrase_settings& settings = reader.settings;
  if (reader.taken.size() == static_cast<std::size_t>(settings.words)) {
    return rest.empty() && digit_read == settings.with_digit ? 1 : 0;
  }
  if (!reader.taken.empty()) {
    if (!rest.starts_with(settings.separator)) {
      return 0;
    }
    rest.remove_prefix(settings.separator.size());
  }
  std::uint64_t found = 0;
  for (std::size_t length = 1; length <= rest.size(); ++length) {
    const std::string_view word = rest.substr(0, length);
    if (!std::binary_search(reader.list.begin(), reader.list.end(), word) ||
        std::find(reader.taken.begin(), reader.taken.end(), word) !=
            reader.taken.end()) {
      continue;
    }
    reader.taken.push_back(word);
    const std::string_view after = rest.substr(length);
    found += readings_of_rest(reader, after, digit_read);
    if (settings.with_digit && !digit_read && !after.empty() &&
        class_of(after[0]) == char_class::digit) {
      found += readings_of_rest(reader, after.substr(1), true);
    }
    reader.taken.pop_back();
  }
  return found;
}

// The one passphrase check of the tests: a passphrase that compose_passphrase
// made reads exactly one way, with the built-in list or with `list`, the
// words as written, ascending.
inline std::uint64_t passphrase_readings(
    std::string_view text, const passphrase_settings& settings,
    std::span<const std::string_view> list = {}) {
  passphrase_reader reader{
      settings, list.empty() ? built_in_sorted(settings.capitalize) : list, {}};
  return readings_of_rest(reader, text, false);
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_TEST_SUPPORT_H_
