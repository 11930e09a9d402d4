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
#include <string>
#include <string_view>
#include <vector>

#include "chi_square.h"
#include "command/command.h"
#include "composition/keystream_generator.h"
#include "composition/password.h"
#include "test_support.h"

#ifndef PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH
// Ten lengths of a million passwords each.
#define PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH 1000000
#endif

namespace passmint {
namespace {

constexpr int passwords_per_length = PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH;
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
  EXPECT_EQ(write_passwords(request, *out, generator).end, run_end::succeeded);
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

// A sample drawn by `draw`, each password of which must be well formed.
template <typename Draw>
length_tally well_formed_tally(Draw& draw) {
  length_tally tally = draw();
  EXPECT_EQ(tally.flawed, 0)
      << "length " << tally.length << ", first with " << tally.first_flaw;
  return tally;
}

// Draws a sample of passwords of length n with `draw`, checks that each is
// well formed, and holds their statistics to a uniform shuffle. A uniform draw
// exceeds each bound once in a million; with some four hundred checks a build
// and three builds a test run, about one run in 800 would fail by chance alone.
// So a check over its bound is put to a second sample of fresh passwords,
// and fails only if it goes over again: chance does that once in 10^12,
// while a real bias, whose statistic grows with the sample, fails both.
template <typename Draw>
survey survey_length(int n, Draw draw) {
  const std::vector<named_check> first =
      uniformity_checks(well_formed_tally(draw));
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
      uniformity_checks(well_formed_tally(draw));
  for (const std::size_t i : over) {
    const double bound = chi_square_bound(first[i].value.freedom, significance);
    // An outcome that cannot happen at all is no chance event: it fails
    // whatever the second sample shows.
    if (std::isfinite(first[i].value.statistic) &&
        second[i].value.statistic < bound) {
      std::printf(
          "length %d, %s: %.2f over a bound of %.2f, and %.2f in a fresh "
          "sample\n",
          n, first[i].name.c_str(), first[i].value.statistic, bound,
          second[i].value.statistic);
    } else {
      result.failures.push_back({first[i].name, first[i].value.statistic,
                                 second[i].value.statistic, bound});
    }
  }
  return result;
}

// A generator that claims 32 bits but puts only one random byte in each
// word, at the top: Lemire's multiply-and-shift then maps 256 equally likely
// words onto the indices, some getting one word more than others, the same
// one-in-ten unevenness as `byte % 26`.
struct byte_widening_generator {
  using result_type = std::uint32_t;
  keystream_generator* source;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() {
    constexpr unsigned byte_shift = 24;
    return (*source)() >> byte_shift << byte_shift;
  }
};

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

// Fails the test for each check that went over its bound twice, and prints
// the survey's check closest to its bound.
void report(int n, const char* source, const survey& found) {
  for (const confirmed_failure& failure : found.failures) {
    ADD_FAILURE() << std::fixed << std::setprecision(2) << "length " << n
                  << ", " << failure.name << ": " << failure.first
                  << " and then " << failure.second << " against a bound of "
                  << failure.bound;
  }
  std::printf(
      "length %d: %d passwords %s, %zu chi-square checks, largest %s: "
      "%.2f against a bound of %.2f\n",
      n, passwords_per_length, source, found.checks, found.worst.name.c_str(),
      found.worst.statistic, found.worst.bound);
}

TEST_P(Statistics, PasswordsAreWellFormedAndUniform) {
  const int n = GetParam();
  keystream_generator& generator = system_generator();
  report(n, "composed", survey_length(n, [n, &generator] {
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
  report(c.length, c.name, survey_length(c.length, [&c, &rules, &generator] {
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
  report(n, "streamed", survey_length(n, [&generator] {
           return tally_stream(n, passwords_per_length, generator);
         }));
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
  byte_widening_generator biased{&system_generator()};
  // The final shuffle of 50 characters splits 256 words into runs of 5 and
  // 6: one part in five. The passwords are still well formed; only their
  // distribution is off, and by far too much for a fresh sample to pass.
  constexpr int n = 50;
  const survey found = survey_length(
      n, [&biased] { return tally_passwords(n, biased_samples, biased); });
  ASSERT_FALSE(found.failures.empty()) << found.worst.name;
  const confirmed_failure& failure = found.failures.front();
  std::printf(
      "byte-wide words, length %d: %zu checks failed twice, first %s: %.2f "
      "and %.2f against a bound of %.2f\n",
      n, found.failures.size(), failure.name.c_str(), failure.first,
      failure.second, failure.bound);
}

}  // namespace
}  // namespace passmint
