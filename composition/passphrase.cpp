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
      fitting(settings.fitting),
      words(static_cast<std::uint32_t>(settings.words)),
      with_digit(settings.with_digit),
      separator{},
      separator_length(settings.separator.size()),
      longest(0),
      indices_per_word(0),
      batch{},
      picked{},
      digit_draw(0),
      fitted{} {
  std::copy(settings.separator.begin(), settings.separator.end(),
            separator.begin());
  longest = longest_passphrase(settings);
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

namespace {

// The characters of a passphrase of `settings` that are not its words':
// the separators and the digit.
std::size_t joining_characters(const passphrase_settings& settings) {
  return static_cast<std::size_t>(settings.words - 1) *
             settings.separator.size() +
         (settings.with_digit ? 1 : 0);
}

}  // namespace

std::size_t longest_passphrase(const passphrase_settings& settings) {
  return static_cast<std::size_t>(settings.words) * words_of(settings).longest +
         joining_characters(settings);
}

std::size_t shortest_passphrase(const passphrase_settings& settings) {
  return shortest_words(words_of(settings),
                        static_cast<std::uint32_t>(settings.words)) +
         joining_characters(settings);
}

passphrase_fit fit_passphrases(const passphrase_settings& settings,
                               std::size_t max_length) {
  passphrase_fit fit;
  fit.shortest = shortest_passphrase(settings);
  if (max_length < fit.shortest) {
    fit.problem = length_table_problem::none_fits;
    return fit;
  }
  // No passphrase's words take more than this, whatever the limit.
  constexpr std::size_t most_characters = max_words * longest_word_size;
  const std::size_t budget =
      std::min(max_length - joining_characters(settings), most_characters);
  fit.table = make_length_table(
      words_of(settings), static_cast<std::uint32_t>(settings.words),
      static_cast<std::uint32_t>(budget), fit.problem);
  return fit;
}

passphrase_plan::~passphrase_plan() {
  wipe_memory(picked.data(), sizeof picked);
  wipe_memory(&digit_draw, sizeof digit_draw);
  wipe_memory(&fitted, sizeof fitted);
}

}  // namespace passmint
