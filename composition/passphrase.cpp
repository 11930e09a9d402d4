// SPDX-License-Identifier: ISC
#include "composition/passphrase.h"

namespace passmint {

separator_problem check_separator(std::string_view separator) {
  if (separator.size() > max_separator_length) {
    return separator_problem::too_long;
  }
  for (const char c : separator) {
    if (c < ' ' || c > '~') {
      return separator_problem::not_printable;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return separator_problem::letter;
    }
  }
  return separator_problem::none;
}

passphrase_plan::passphrase_plan(const passphrase_settings& settings)
    : list(words_of(settings)),
      words(static_cast<std::uint32_t>(settings.words)),
      with_digit(settings.with_digit),
      separator{},
      separator_length(settings.separator.size()),
      longest(0),
      indices_per_word(0),
      batch{},
      picked{},
      digit_draw(0) {
  std::copy(settings.separator.begin(), settings.separator.end(),
            separator.begin());
  longest = words * std::size_t{list.longest} + (words - 1) * separator_length +
            (with_digit ? 1 : 0);
  // As many indices go into a word as keep the product of their bounds
  // within 1/16 of the words' range, so that fewer than one word in 16 is
  // drawn again: two of the built-in list's, or three of a list of up to
  // 645 words, where one alone would waste most of the word.
  constexpr std::uint64_t fullest_product = (std::uint64_t{1} << 32U) / 16U;
  std::uint64_t product = list.count;
  indices_per_word = 1;
  while (list.count > 1 && product * list.count <= fullest_product) {
    product *= list.count;
    ++indices_per_word;
  }
  batch = batch_of<32>(product);
}

passphrase_plan::~passphrase_plan() {
  wipe_memory(picked.data(), sizeof picked);
  wipe_memory(&digit_draw, sizeof digit_draw);
}

}  // namespace passmint
