// SPDX-License-Identifier: ISC
// Draws passwords by the million with a generator keyed from the system, as
// the program's is, and holds their statistics to what a uniform choice gives
// exactly: which characters a class uses, which class stands at each position,
// and which classes stand next to each other. Each chi-square must stay below
// the value a uniform draw exceeds with probability 1e-6, or, having gone over
// it, stay below it in a second, fresh sample; a draw biased the way
// `byte % range` is biased must exceed it in both.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "chi_square.h"
#include "command/command.h"
#include "composition/keystream_generator.h"
#include "composition/passphrase.h"
#include "composition/password.h"
#include "composition/word_list_reader.h"
#include "test_support.h"

#ifndef PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH
// Ten lengths of a million passwords each.
#define PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH 1000000
#endif

namespace passmint {
namespace {

constexpr int passwords_per_length = PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH;
// Passphrases of six words: about 1,029 of each word at each position, so
// that one word of the 7,772 drawn twice as often as the others, or never,
// at a single position goes over the bound. A build may cut it short.
constexpr int full_passphrase_sample = 8000000;
#ifdef PASSMINT_STATISTICS_PASSPHRASES
constexpr int passphrases_per_sample = PASSMINT_STATISTICS_PASSPHRASES;
#else
constexpr int passphrases_per_sample = full_passphrase_sample;
#endif
// The biased draws below fail by a wide margin at this many samples whatever
// the build's count above.
constexpr int biased_samples = 1000000;
constexpr double significance = 1e-6;
constexpr std::size_t class_total = 4;
constexpr std::size_t character_codes = 128;
constexpr std::array<std::string_view, class_total> class_names{
    "lowercase", "uppercase", "digit", "punctuation"};

// --- tallies ---

std::array<int, class_total> counts_as_array(const class_counts& counts) {
  return {counts.lowercase, counts.uppercase, counts.digits,
          counts.punctuation};
}

using class_row = std::array<std::int64_t, class_total>;

struct length_tally {
  int length = 0;
  password_rules rules;  // what the passwords were made with
  std::int64_t passwords = 0;
  std::int64_t flawed = 0;  // of another length, or with a password_flaw
  std::string_view first_flaw;
  std::array<std::int64_t, character_codes> characters{};
  std::array<class_row, max_length> class_at{};
  std::array<std::array<class_row, class_total>, max_length - 1> pair_at{};
};

// Adds one password to the tally.
void tally_password(length_tally& tally, std::string_view text) {
  ++tally.passwords;
  std::string_view flaw = text.size() == static_cast<std::size_t>(tally.length)
                              ? password_flaw(text)
                              : "another length";
  for (const char c : text) {
    const auto pool = static_cast<character_class>(class_of(c));
    if (flaw.empty() &&
        pool_of(tally.rules.pools, pool).find(c) == std::string_view::npos) {
      flaw = "a character left out of its pool";
    }
  }
  if (flaw.empty() && tally.rules.letter_first &&
      class_of(text.front()) != char_class::lowercase &&
      class_of(text.front()) != char_class::uppercase) {
    flaw = "no letter first";
  }
  if (!flaw.empty()) {
    if (tally.flawed++ == 0) {
      tally.first_flaw = flaw;
    }
    return;
  }
  std::size_t previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto cls = static_cast<std::size_t>(class_of(text[i]));
    ++tally.characters[static_cast<unsigned char>(text[i])];
    ++tally.class_at[i][cls];
    if (i > 0) {
      ++tally.pair_at[i - 1][previous][cls];
    }
    previous = cls;
  }
}

// `count` passwords of length n from compose_password, made with `rules`.
template <std::uniform_random_bit_generator G>
length_tally tally_passwords(int n, int count, G& generator,
                             const password_rules& rules = {}) {
  length_tally tally;
  tally.length = n;
  tally.rules = rules;
  for (int drawn = 0; drawn < count; ++drawn) {
    const password_text password = compose_password(n, generator, rules);
    tally_password(tally, password.view());
  }
  return tally;
}

// `count` passwords of length n as the command writes them
// (`passmint -n COUNT n`), read back line by line.
length_tally tally_stream(int n, int count, keystream_generator& generator) {
  command_request request;
  request.action = command_action::passwords;
  request.length = n;
  request.count = static_cast<std::uint64_t>(count);
  std::vector<char> written(static_cast<std::size_t>(count) *
                            static_cast<std::size_t>(n + 1));
  const auto out = std::make_unique<output_channel>();
  open_writer(*out, written);
  static const fitted_rules no_rules;  // large; the request asks for none
  EXPECT_EQ(write_passwords(request, no_rules, *out, generator).end,
            run_end::succeeded);
  length_tally tally;
  tally.length = n;
  std::string_view lines = flushed_text(*out);
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    tally_password(tally, lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  EXPECT_EQ(tally.passwords, count);
  return tally;
}

// One chi-square check of a tally, named for the failure message.
struct named_check {
  std::string name;
  chi_square value;
};

// How likely each class, or each pair of classes, is at a position of a
// password of length n with class counts k: a uniform shuffle, or one with
// a letter first (any of the L letters, then a uniform shuffle of the rest).
struct class_odds {
  int n;
  std::array<int, class_total> k;
  bool letter_first;

  [[nodiscard]] int letters() const { return k[0] + k[1]; }
  [[nodiscard]] bool is_letter(std::size_t c) const { return c < 2; }

  // The chance that the first character is of class `first`.
  [[nodiscard]] double first_class(std::size_t first) const {
    if (!letter_first) {
      return static_cast<double>(k[first]) / n;
    }
    return is_letter(first) ? static_cast<double>(k[first]) / letters() : 0.0;
  }

  // The chance of class c at position i.
  [[nodiscard]] double at(std::size_t i, std::size_t c) const {
    if (i == 0 || !letter_first) {
      return i == 0 ? first_class(c) : static_cast<double>(k[c]) / n;
    }
    // Whichever letter came first, the other n - 1 are shuffled.
    double chance = 0.0;
    for (std::size_t f = 0; f < class_total; ++f) {
      chance += first_class(f) * (k[c] - (c == f ? 1.0 : 0.0)) / (n - 1.0);
    }
    return chance;
  }

  // The chance of class c at position i and class d at position i + 1.
  [[nodiscard]] double pair_at(std::size_t i, std::size_t c,
                               std::size_t d) const {
    if (!letter_first) {
      return k[c] * (k[d] - (c == d ? 1.0 : 0.0)) / (n * (n - 1.0));
    }
    if (i == 0) {
      return first_class(c) * (k[d] - (c == d ? 1.0 : 0.0)) / (n - 1.0);
    }
    double chance = 0.0;
    for (std::size_t f = 0; f < class_total; ++f) {
      const double kc = k[c] - (c == f ? 1.0 : 0.0);
      const double kd = k[d] - (d == f ? 1.0 : 0.0) - (c == d ? 1.0 : 0.0);
      chance += first_class(f) * kc * kd / ((n - 1.0) * (n - 2.0));
    }
    return chance;
  }
};

// Every chi-square check of a tally against a uniform shuffle of the class
// counts of its length, with a letter first where its rules ask for one.
std::vector<named_check> uniformity_checks(const length_tally& tally) {
  const int n = tally.length;
  const std::array<int, class_total> k = counts_as_array(class_counts_for(n));
  const class_odds odds{n, k, tally.rules.letter_first};
  const auto total = static_cast<double>(tally.passwords);
  std::vector<named_check> checks;

  // Characters within a class. Each password holds k distinct characters of
  // a pool of m, a uniform k-subset; the count vector then has the
  // covariance of k (m - k) / (m - 1) multinomial draws, so Pearson's sum is
  // (m - k) / (m - 1) times a chi-square with m - 1 degrees of freedom, and
  // is scaled back by the inverse.
  for (std::size_t c = 0; c < class_total; ++c) {
    const std::string_view pool =
        pool_of(tally.rules.pools, static_cast<character_class>(c));
    const auto m = static_cast<double>(pool.size());
    const auto share = static_cast<double>(k[c]);
    std::vector<std::int64_t> observed;
    for (const char member : pool) {
      observed.push_back(tally.characters[static_cast<unsigned char>(member)]);
    }
    const std::vector<double> expected(pool.size(), total * share / m);
    chi_square value = pearson(observed, expected);
    // A class that takes its whole pool (digits from length 48 on) leaves
    // nothing to chance: every character shows up exactly once a password.
    value.statistic =
        share == m
            ? (value.statistic == 0.0 ? 0.0
                                      : std::numeric_limits<double>::infinity())
            : value.statistic * (m - 1.0) / (m - share);
    checks.push_back({std::string(class_names[c]) + " characters", value});
  }

  // The class at each position: k_c / n for class c, or what a letter
  // first leaves. An outcome that cannot happen (no digit first) is left
  // out of the sum, and one seen anyway is a flaw of the tally.
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    std::vector<std::int64_t> observed;
    std::vector<double> expected;
    for (std::size_t c = 0; c < class_total; ++c) {
      if (odds.at(i, c) > 0.0) {
        observed.push_back(tally.class_at[i][c]);
        expected.push_back(total * odds.at(i, c));
      }
    }
    checks.push_back({"classes at position " + std::to_string(i),
                      pearson(observed, expected)});
  }

  // Classes at positions i and i + 1: k_c k_d / (n (n - 1)) for c != d and
  // k_c (k_c - 1) / (n (n - 1)) for c == d, or what a letter first leaves.
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(n); ++i) {
    std::vector<std::int64_t> observed;
    std::vector<double> expected;
    for (std::size_t c = 0; c < class_total; ++c) {
      for (std::size_t d = 0; d < class_total; ++d) {
        if (odds.pair_at(i, c, d) > 0.0) {
          observed.push_back(tally.pair_at[i][c][d]);
          expected.push_back(total * odds.pair_at(i, c, d));
        }
      }
    }
    checks.push_back({"class pairs at positions " + std::to_string(i) + "," +
                          std::to_string(i + 1),
                      pearson(observed, expected)});
  }
  return checks;
}

// --- passphrases ---

// What the passphrases of a sample held: for each position the words there,
// for each position but the last how far on in the list (modulo its
// length) the next word lies, and which digit follows which word. Indexed
// [position * count + word], [position * count + step] and
// [word * digit_values + digit], for the `count` words of the list.
struct passphrase_tally {
  passphrase_settings settings;
  std::int64_t passphrases = 0;
  std::int64_t flawed = 0;  // not a passphrase of `settings`
  std::string_view first_flaw;
  std::vector<std::int64_t> words_at;
  std::vector<std::int64_t> steps_at;
  std::vector<std::int64_t> digits_after;
};

// The index of each word of a list as written, looked up by its hash in an
// open-addressing table, since millions of passphrases are read back.
struct word_index {
  word_list list;
  std::uint32_t mask = 0;
  std::vector<std::uint32_t> slots;  // a word's index + 1, or 0 when free
};

std::uint32_t first_slot(const word_index& index, std::string_view word) {
  std::uint64_t hash = 0xCBF29CE484222325U;  // FNV-1a
  for (const char c : word) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3U;
  }
  return static_cast<std::uint32_t>(hash >> 32U) & index.mask;
}

word_index index_words(const word_list& list) {
  word_index index{list, 0, {}};
  std::uint32_t size = 2;
  while (size < 2 * list.count) {
    size *= 2;
  }
  index.mask = size - 1;
  index.slots.resize(size);
  for (std::uint32_t i = 0; i < list.count; ++i) {
    std::uint32_t slot = first_slot(index, word_at(list, i));
    while (index.slots[slot] != 0) {
      slot = (slot + 1U) & index.mask;
    }
    index.slots[slot] = i + 1U;
  }
  return index;
}

// The list's index of `word`, or its count if it holds no such word.
std::uint32_t index_of(const word_index& index, std::string_view word) {
  for (std::uint32_t slot = first_slot(index, word); index.slots[slot] != 0;
       slot = (slot + 1U) & index.mask) {
    if (word_at(index.list, index.slots[slot] - 1U) == word) {
      return index.slots[slot] - 1U;
    }
  }
  return index.list.count;
}

// The index of the words of `settings`, made once for each list.
const word_index& index_for(const passphrase_settings& settings) {
  static std::vector<std::unique_ptr<word_index>> indices;
  const word_list list = words_of(settings);
  for (const auto& index : indices) {
    if (index->list.letters == list.letters) {
      return *index;
    }
  }
  indices.push_back(std::make_unique<word_index>(index_words(list)));
  return *indices.back();
}

// The word indices of a passphrase made with `settings`, whose separator
// must be one character that is neither a letter nor a digit, and the
// digit and the word it follows; or what keeps the text from being such a
// passphrase.
struct passphrase_reading {
  std::array<std::uint32_t, max_words> words{};
  std::size_t digit_word = max_words;
  std::uint32_t digit = 0;
  std::string_view flaw;
};

passphrase_reading read_passphrase(std::string_view text,
                                   const passphrase_settings& settings) {
  const word_index& index = index_for(settings);
  passphrase_reading reading;
  const auto words = static_cast<std::size_t>(settings.words);
  std::size_t count = 0;
  bool more = true;
  while (more) {
    if (count == words) {
      reading.flaw = "more words";
      return reading;
    }
    const std::size_t end =
        std::min(text.find(settings.separator[0]), text.size());
    std::string_view word = text.substr(0, end);
    more = end < text.size();
    text.remove_prefix(more ? end + 1 : end);
    if (settings.with_digit && !word.empty() &&
        class_of(word.back()) == char_class::digit) {
      if (reading.digit_word != max_words) {
        reading.flaw = "a second digit";
        return reading;
      }
      reading.digit_word = count;
      reading.digit = static_cast<std::uint32_t>(word.back() - '0');
      word.remove_suffix(1);
    }
    const std::uint32_t found = index_of(index, word);
    if (found == index.list.count) {
      reading.flaw = "a word not in the list";
      return reading;
    }
    reading.words[count++] = found;
  }
  if (count != words) {
    reading.flaw = "fewer words";
  } else if (settings.with_digit && reading.digit_word == max_words) {
    reading.flaw = "no digit";
  }
  for (std::size_t i = 0; i < count && reading.flaw.empty(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (reading.words[i] == reading.words[j]) {
        reading.flaw = "a word twice";
      }
    }
  }
  return reading;
}

// Adds one passphrase to the tally.
void tally_passphrase(passphrase_tally& tally, std::string_view text) {
  ++tally.passphrases;
  const passphrase_reading reading = read_passphrase(text, tally.settings);
  if (!reading.flaw.empty()) {
    if (tally.flawed++ == 0) {
      tally.first_flaw = reading.flaw;
    }
    return;
  }
  const auto words = static_cast<std::size_t>(tally.settings.words);
  const std::uint32_t count = words_of(tally.settings).count;
  for (std::size_t i = 0; i < words; ++i) {
    ++tally.words_at[i * count + reading.words[i]];
    if (i + 1 < words) {
      const std::uint32_t step =
          (reading.words[i + 1] + count - reading.words[i]) % count;
      ++tally.steps_at[i * count + step];
    }
  }
  if (tally.settings.with_digit) {
    ++tally.digits_after[reading.digit_word * digit_values + reading.digit];
  }
}

// A tally of no passphrases yet.
passphrase_tally empty_tally(const passphrase_settings& settings) {
  const auto words = static_cast<std::size_t>(settings.words);
  const std::uint32_t count = words_of(settings).count;
  return {settings,
          0,
          0,
          {},
          std::vector<std::int64_t>(words * count),
          std::vector<std::int64_t>(words * count),
          std::vector<std::int64_t>(words * digit_values)};
}

// `count` passphrases of `settings` from compose_passphrase.
template <std::uniform_random_bit_generator G>
passphrase_tally tally_passphrases(const passphrase_settings& settings,
                                   int count, G& generator) {
  passphrase_tally tally = empty_tally(settings);
  for (int drawn = 0; drawn < count; ++drawn) {
    const passphrase_text text = compose_passphrase(settings, generator);
    tally_passphrase(tally, text.view());
  }
  return tally;
}

// `count` passphrases of `settings` as the command writes them
// (`passmint -w N -n COUNT`), read back line by line, a part at a time so
// that the text of millions need not be held at once.
passphrase_tally tally_passphrase_stream(const passphrase_settings& settings,
                                         int count,
                                         keystream_generator& generator) {
  constexpr int part = 100000;
  const std::size_t longest_line =
      static_cast<std::size_t>(settings.words) *
          (words_of(settings).longest + settings.separator.size()) +
      2;
  std::vector<char> written(part * longest_line);
  command_request request;
  request.action = command_action::passphrases;
  request.passphrase = settings;
  const auto out = std::make_unique<output_channel>();
  passphrase_tally tally = empty_tally(settings);
  for (int done = 0; done < count; done += part) {
    request.count = static_cast<std::uint64_t>(std::min(part, count - done));
    open_writer(*out, written);
    EXPECT_EQ(write_passphrases(request, *out, generator).end,
              run_end::succeeded);
    std::string_view lines = flushed_text(*out);
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      tally_passphrase(tally, lines.substr(0, end));
      lines.remove_prefix(end == std::string_view::npos ? lines.size()
                                                        : end + 1);
    }
  }
  EXPECT_EQ(tally.passphrases, count);
  return tally;
}

// Every chi-square check of a tally against a uniform choice of distinct
// words, and of a digit and its place.
std::vector<named_check> uniformity_checks(const passphrase_tally& tally) {
  const auto total = static_cast<double>(tally.passphrases);
  const auto words = static_cast<std::size_t>(tally.settings.words);
  const auto cells = [](const std::vector<std::int64_t>& counts,
                        std::size_t first, std::size_t size) {
    return std::span<const std::int64_t>(counts).subspan(first, size);
  };
  std::vector<named_check> checks;

  // Every word equally likely at each position: 1 / count.
  const std::uint32_t count = words_of(tally.settings).count;
  const std::vector<double> each_word(count, total / count);
  for (std::size_t i = 0; i < words; ++i) {
    checks.push_back(
        {"words at position " + std::to_string(i),
         pearson(cells(tally.words_at, i * count, count), each_word)});
  }

  // Given the word at one position, the next is any other word alike, so
  // the step from one to the next is uniform over 1 to count - 1; a step of
  // 0, a word twice, cannot happen at all.
  std::vector<double> each_step(count, total / (count - 1));
  each_step[0] = 0.0;
  for (std::size_t i = 0; i + 1 < words; ++i) {
    checks.push_back(
        {"steps from position " + std::to_string(i) + " to the next",
         pearson(cells(tally.steps_at, i * count, count), each_step)});
  }

  if (tally.settings.with_digit) {
    const std::size_t outcomes = words * digit_values;
    checks.push_back(
        {"digits after each word",
         pearson(tally.digits_after,
                 std::vector<double>(outcomes,
                                     total / static_cast<double>(outcomes)))});
  }
  return checks;
}

// The check furthest past (or closest to) its bound, as statistic / bound.
struct worst_check {
  std::string name;
  double statistic = 0.0;
  double bound = 1.0;
};

worst_check worst_of(const std::vector<named_check>& checks) {
  worst_check worst{"", 0.0, 1.0};
  for (const named_check& check : checks) {
    const double bound = chi_square_bound(check.value.freedom, significance);
    if (check.value.statistic / bound >= worst.statistic / worst.bound) {
      worst = {check.name, check.value.statistic, bound};
    }
  }
  return worst;
}

// A check over its bound in two independent samples, with both statistics.
struct confirmed_failure {
  std::string name;
  double first = 0.0;
  double second = 0.0;
  double bound = 0.0;
};

// What a survey of one length found: the checks that failed twice, and the
// number and the worst of the first sample's checks.
struct survey {
  std::vector<confirmed_failure> failures;
  std::size_t checks = 0;
  worst_check worst;
};

// A sample drawn by `draw`, each password or passphrase of which must be
// well formed.
template <typename Draw>
auto well_formed_tally(const std::string& what, Draw& draw) {
  auto tally = draw();
  EXPECT_EQ(tally.flawed, 0) << what << ", first with " << tally.first_flaw;
  return tally;
}

// Draws a sample of passwords (of length n, say) or passphrases with `draw`,
// checks that each is well formed, and holds their statistics to a uniform
// choice: `what` names the sample in messages. A uniform draw
// exceeds each bound once in a million; with some four hundred checks a build
// and three builds a test run, about one run in 800 would fail by chance alone.
// So a check over its bound is put to a second sample of fresh passwords,
// and fails only if it goes over again: chance does that once in 10^12,
// while a real bias, whose statistic grows with the sample, fails both.
template <typename Draw>
survey survey_sample(const std::string& what, Draw draw) {
  const std::vector<named_check> first =
      uniformity_checks(well_formed_tally(what, draw));
  survey result{{}, first.size(), worst_of(first)};
  std::vector<std::size_t> over;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const chi_square value = first[i].value;
    if (!(value.statistic < chi_square_bound(value.freedom, significance))) {
      over.push_back(i);
    }
  }
  if (over.empty()) {
    return result;
  }
  const std::vector<named_check> second =
      uniformity_checks(well_formed_tally(what, draw));
  for (const std::size_t i : over) {
    const double bound = chi_square_bound(first[i].value.freedom, significance);
    // An outcome that cannot happen at all is no chance event: it fails
    // whatever the second sample shows.
    if (std::isfinite(first[i].value.statistic) &&
        second[i].value.statistic < bound) {
      std::printf(
          "%s, %s: %.2f over a bound of %.2f, and %.2f in a fresh sample\n",
          what.c_str(), first[i].name.c_str(), first[i].value.statistic, bound,
          second[i].value.statistic);
    } else {
      result.failures.push_back({first[i].name, first[i].value.statistic,
                                 second[i].value.statistic, bound});
    }
  }
  return result;
}

// A generator that claims 32 uniform bits but passes each word of a
// keystream through `distort`: a biased draw, for the checks to catch.
template <typename Distort>
struct distorted_generator {
  using result_type = std::uint32_t;
  keystream_generator* source;
  Distort distort;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() { return distort((*source)()); }
};
// Spelled out for clang before 17, which deduces no aggregate's arguments.
template <typename Distort>
distorted_generator(keystream_generator*, Distort)
    -> distorted_generator<Distort>;

// Keeps only `random_bits` random bits of a word, at the top, with ones
// below them: Lemire's multiply-and-shift then maps 2^random_bits equally
// likely words onto the indices, some getting one word more than others
// (with a byte, the same one-in-ten unevenness as `byte % 26`), and a batch
// of indices drawn from one word comes out in at most 2^random_bits of its
// many combinations. The ones make the largest word the true maximum, which
// no rejection refuses, so that every draw ends.
template <unsigned random_bits>
std::uint32_t keep_top_bits(std::uint32_t word) {
  constexpr unsigned shift = 32 - random_bits;
  constexpr std::uint32_t below = (std::uint32_t{1} << shift) - 1U;
  return word >> shift << shift | below;
}

// Moves the words from which a batch of the built-in list's two indices
// would hold word 0 to the middle of those of the next pair without it:
// word 0 never comes up, at any position, and words 1 and 7,772 (the pairs
// next to those) twice as often as the others there.
std::uint32_t skip_word_0(std::uint32_t word) {
  constexpr std::uint64_t count = built_in_word_count;
  constexpr std::uint64_t product = count * count;
  std::uint64_t pair = (std::uint64_t{word} * product) >> 32U;
  if (pair / count != 0 && pair % count != 0) {
    return word;
  }
  pair += pair / count == 0 ? count : 0;
  pair += pair % count == 0 ? 1U : 0U;
  return static_cast<std::uint32_t>(
      ((pair << 32U) + (std::uint64_t{1} << 31U)) / product);
}

// A generator keyed from the system, as the program's own is.
keystream_generator& system_generator() {
  static std::optional<keystream_generator> generator;
  if (!generator) {
    if (const failure cause = seed_generator(generator); !cause.what.empty()) {
      ADD_FAILURE() << "cannot seed the generator: " << cause.what << ": "
                    << cause.error;
      std::abort();
    }
  }
  return *generator;
}

class Statistics : public ::testing::TestWithParam<int> {};

// --- tests ---

TEST(ChiSquareRoutine, MatchesKnownCriticalValues) {
  struct known {
    int freedom;
    double tail;
    double value;
  };
  // Textbook quantiles, and closed forms: Q = exp(-x / 2) for two degrees of
  // freedom, and sums of Poisson terms for other even numbers.
  constexpr std::array<known, 6> table{{
      {1, 0.05, 3.841459},
      {10, 0.01, 23.209251},
      {1, 1e-6, 23.928127},
      {2, 1e-6, 27.631021},
      {30, 1e-6, 82.044143},
      {92, 1e-6, 171.400286},
  }};
  for (const known& row : table) {
    EXPECT_NEAR(chi_square_bound(row.freedom, row.tail), row.value, 1e-5)
        << row.freedom << " degrees of freedom, tail " << row.tail;
  }
}

// The name of a sample of passwords of length n.
std::string length_sample(int n) { return "length " + std::to_string(n); }

// Fails the test for each check that went over its bound twice, and prints
// the survey's check closest to its bound. `sample` says how many of what.
void report(const std::string& what, const std::string& sample,
            const survey& found) {
  for (const confirmed_failure& failure : found.failures) {
    ADD_FAILURE() << std::fixed << std::setprecision(2) << what << ", "
                  << failure.name << ": " << failure.first << " and then "
                  << failure.second << " against a bound of " << failure.bound;
  }
  std::printf(
      "%s: %s, %zu chi-square checks, largest %s: %.2f against a bound of "
      "%.2f\n",
      what.c_str(), sample.c_str(), found.checks, found.worst.name.c_str(),
      found.worst.statistic, found.worst.bound);
}

// "1000000 passwords composed", say.
std::string password_sample(const char* source) {
  return std::to_string(passwords_per_length) + " passwords " + source;
}

TEST_P(Statistics, PasswordsAreWellFormedAndUniform) {
  const int n = GetParam();
  keystream_generator& generator = system_generator();
  report(length_sample(n), password_sample("composed"),
         survey_sample(length_sample(n), [n, &generator] {
           return tally_passwords(n, passwords_per_length, generator);
         }));
}

INSTANTIATE_TEST_SUITE_P(Lengths, Statistics,
                         ::testing::Values(6, 7, 9, 10, 11, 12, 15, 35, 49, 50),
                         [](const ::testing::TestParamInfo<int>& length) {
                           return std::to_string(length.param);
                         });

// Passwords fitted to where they go: small pools, where a bias shows soon
// (-x), the look-alikes left out (-B), and a letter first.
struct fitted_case {
  const char* name;
  int length;
  std::string_view excluded;
  bool exclude_similar;
  bool letter_first;
};

class FittedStatistics : public ::testing::TestWithParam<fitted_case> {};

TEST_P(FittedStatistics, PasswordsAreWellFormedAndUniform) {
  const fitted_case& c = GetParam();
  const password_rules rules{
      make_pools(punctuation_marks, c.excluded, c.exclude_similar),
      c.letter_first};
  keystream_generator& generator = system_generator();
  report(length_sample(c.length), password_sample(c.name),
         survey_sample(length_sample(c.length), [&c, &rules, &generator] {
           return tally_passwords(c.length, passwords_per_length, generator,
                                  rules);
         }));
}

// Everything but a, b, c, A, B, C, 0, 1, 2, !, # and $.
constexpr std::string_view all_but_three_of_each =
    "defghijklmnopqrstuvwxyzDEFGHIJKLMNOPQRSTUVWXYZ3456789"
    "\"%&'()*+,-./:;<=>?@[\\]^_`{|}~";

INSTANTIATE_TEST_SUITE_P(
    Fitted, FittedStatistics,
    ::testing::Values(
        fitted_case{"small_pools", 6, all_but_three_of_each, false, false},
        fitted_case{"small_pools_letter_first", 7, all_but_three_of_each, false,
                    true},
        fitted_case{"similar_excluded", 12, "", true, false},
        fitted_case{"similar_excluded_letter_first", 9, "", true, true},
        fitted_case{"letter_first", 50, "", false, true}),
    [](const ::testing::TestParamInfo<fitted_case>& c) {
      return std::string(c.param.name);
    });

// The command's stream (`passmint -n COUNT 12`) is held to the same
// uniformity as the passwords composed one at a time.
TEST(StreamStatistics, PasswordsOfTheCommandAreUniform) {
  constexpr int n = 12;
  keystream_generator& generator = system_generator();
  report(length_sample(n), password_sample("streamed"),
         survey_sample(length_sample(n), [&generator] {
           return tally_stream(n, passwords_per_length, generator);
         }));
}

// Passphrases of six words as the command streams them
// (`passmint -w 6 -n COUNT`), and of the most words with capitals and the
// digit, composed one at a time, the digit's places and values among what
// is checked.
struct passphrase_sample {
  const char* name;
  passphrase_settings settings;
  int count;
  bool streamed;
};

void PrintTo(const passphrase_sample& sample, std::ostream* out) {
  *out << sample.name;
}

class PassphraseStatistics
    : public ::testing::TestWithParam<passphrase_sample> {};

TEST_P(PassphraseStatistics, WordsAndDigitsAreUniform) {
  const passphrase_sample& sample = GetParam();
  keystream_generator& generator = system_generator();
  report(sample.name,
         std::to_string(sample.count) + " passphrases " +
             (sample.streamed ? "streamed" : "composed"),
         survey_sample(sample.name, [&sample, &generator] {
           return sample.streamed
                      ? tally_passphrase_stream(sample.settings, sample.count,
                                                generator)
                      : tally_passphrases(sample.settings, sample.count,
                                          generator);
         }));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PassphraseStatistics,
    ::testing::Values(
        passphrase_sample{"six_words", {6}, passphrases_per_sample, true},
        passphrase_sample{"twenty_words_with_capitals_and_a_digit",
                          {max_words, "-", true, true},
                          passphrases_per_sample / 8,
                          false}),
    [](const ::testing::TestParamInfo<passphrase_sample>& sample) {
      return std::string(sample.param.name);
    });

// Passphrases of a user's list of the fewest words allowed, in another
// script and capitalized, as the command streams them: per word and per
// position, as the built-in list's.
TEST(UserListStatistics, WordsAndDigitsAreUniform) {
  const std::array<std::string_view, 11> letters = {
      "а", "б", "в", "г", "д", "е", "з", "и", "к", "л", "м"};
  std::string text;
  std::uint32_t words = 0;
  for (const std::string_view a : letters) {
    for (const std::string_view b : letters) {
      for (const std::string_view c : letters) {
        if (words++ < min_list_words) {
          text += "ж" + std::string(a) + std::string(b) + std::string(c) + "\n";
        }
      }
    }
  }
  passphrase_settings settings{6, "-", true, true};
  static word_list_reading reading;
  reading = read_word_list(text, settings);
  ASSERT_EQ(reading.problem, word_list_problem::none);
  ASSERT_EQ(reading.list.count, min_list_words);
  settings.list = &reading.list;
  keystream_generator& generator = system_generator();
  constexpr int count = passphrases_per_sample / 8;
  report("user_list", std::to_string(count) + " passphrases streamed",
         survey_sample("user list", [&settings, &generator] {
           return tally_passphrase_stream(settings, count, generator);
         }));
}

// Fails the test unless the survey of a biased sample found a check over its
// bound twice, and prints the first such check.
void expect_caught(const char* bias, const survey& found) {
  ASSERT_FALSE(found.failures.empty()) << bias << ": " << found.worst.name;
  const confirmed_failure& failure = found.failures.front();
  std::printf(
      "%s: %zu checks failed twice, first %s: %.2f and %.2f against a bound "
      "of %.2f\n",
      bias, found.failures.size(), failure.name.c_str(), failure.first,
      failure.second, failure.bound);
}

TEST(StatisticsPower, ADrawBiasedLikeByteModuloFails) {
  // A character of a 26-letter pool drawn as `byte % 26`: 22 letters have 10
  // bytes each, 4 have 9. As many draws as there are lowercase letters in a
  // million passwords of length 10.
  keystream_generator& generator = system_generator();
  constexpr std::uint32_t byte_mask = 0xFF;
  const std::size_t pool = lowercase_letters.size();
  const std::int64_t draws =
      std::int64_t{biased_samples} * class_counts_for(10).lowercase;
  std::vector<std::int64_t> observed(pool);
  for (std::int64_t i = 0; i < draws; ++i) {
    ++observed[(generator() & byte_mask) % pool];
  }
  const std::vector<double> expected(
      pool, static_cast<double>(draws) / static_cast<double>(pool));
  const chi_square value = pearson(observed, expected);
  const double bound = chi_square_bound(value.freedom, significance);
  EXPECT_GT(value.statistic, bound);
  std::printf("byte %% 26: %.2f against a bound of %.2f\n", value.statistic,
              bound);
}

TEST(StatisticsPower, PasswordsFromByteWideWordsFail) {
  distorted_generator biased{&system_generator(), keep_top_bits<8>};
  // Each word decides several picks and places at once, in at most 256 of
  // their combinations. The passwords are still well formed; only their
  // distribution is off, and by far too much for a fresh sample to pass.
  constexpr int n = 50;
  expect_caught("byte-wide words, length 50",
                survey_sample(length_sample(n), [&biased] {
                  return tally_passwords(n, biased_samples, biased);
                }));
}

TEST(StatisticsPower, PassphrasesWithoutOneWordFail) {
  // One sample of as many passphrases as the six-word one: the missing word
  // and its neighbour add about twice 1,029 at every position, each alone
  // enough to go over the bound, some 600 above the mean.
  if (passphrases_per_sample < full_passphrase_sample) {
    GTEST_SKIP() << "a sample cut short (for the sanitizers) lacks the power";
  }
  distorted_generator biased{&system_generator(), skip_word_0};
  const passphrase_settings settings{6};
  const std::vector<named_check> checks = uniformity_checks(
      tally_passphrases(settings, passphrases_per_sample, biased));
  for (std::size_t position = 0; position < 6; ++position) {
    const named_check& check = checks[position];
    const double bound = chi_square_bound(check.value.freedom, significance);
    EXPECT_GT(check.value.statistic, bound) << check.name;
    std::printf("one word never drawn, %s: %.2f against a bound of %.2f\n",
                check.name.c_str(), check.value.statistic, bound);
  }
}

TEST(StatisticsPower, PassphrasesFromHalfWideWordsFail) {
  // 65,536 equally likely words go 9 each to 3,360 words of the list and 8
  // each to the other 4,412: an eighth more for some than for others.
  distorted_generator biased{&system_generator(), keep_top_bits<16>};
  const passphrase_settings settings{6};
  expect_caught("16-bit words, six words", survey_sample("six words", [&] {
                  return tally_passphrases(settings, biased_samples, biased);
                }));
}

}  // namespace
}  // namespace passmint
