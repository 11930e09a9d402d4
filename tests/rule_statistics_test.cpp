// SPDX-License-Identifier: ISC
// Draws passwords to small rules by the million, by each way a drawer has,
// and holds which character stands at each position, and where each
// character stands, to the exact share of the passwords that fit: every
// one of them, counted, is equally likely. A check over the bound that a
// uniform draw exceeds once in a million must go over it again in a fresh
// sample to fail; a composition that draws its count vectors alike instead
// of by the passwords with them fails both.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chi_square.h"
#include "command/command.h"
#include "command/command_line.h"
#include "command/fitted_rules.h"
#include "composition/keystream_generator.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "io/buffered_io.h"
#include "rule_reference.h"

#ifndef PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH
#define PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH 1000000
#endif

namespace passmint {
namespace {

constexpr int passwords_per_sample = PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH;
constexpr double significance = 1e-6;

// A rule whose classes differ in size (two, two, three and five characters
// that hit no set), so that a draw of counts not weighed by the passwords
// with them shows; and one with a letter first and a sequence limit.
struct rule_sample {
  const char* name;
  const char* rule;
  std::size_t length;
  bool letter_first;
};

constexpr std::array<rule_sample, 2> samples{{
    {"overlapping_sets",
     "allowed: [abcdefXY12!#]; required: [ab]; "
     "required: [12]; required: [!#X]",
     5, false},
    {"letter_first_and_sequences",
     "allowed: [-abcdeAB012]; required: [-]; max-sequential: 1", 5, true},
}};

// How often each character stands at each position, [position][code].
using position_tally = std::vector<std::array<double, 128>>;

// The exact share: every password that fits, once.
position_tally expected_tally(const rule_sample& sample, double passwords) {
  const std::optional<reference_rule> reference =
      read_reference_rule(sample.rule);
  position_tally at(sample.length);
  double fitting = 0;
  for_each_arrangement(
      reference->allowed, sample.length, [&](const std::string& password) {
        if (reference_flaw(*reference, password, sample.letter_first).empty()) {
          fitting += 1;
          for (std::size_t i = 0; i < password.size(); ++i) {
            at[i][static_cast<unsigned char>(password[i])] += 1;
          }
        }
      });
  for (auto& row : at) {
    for (double& cell : row) {
      cell *= passwords / fitting;
    }
  }
  return at;
}

struct named_check {
  std::string name;
  chi_square value;
};

// The character at each position, and the position of each character (or
// none), against the exact share.
std::vector<named_check> checks_of(const position_tally& seen,
                                   const position_tally& expected,
                                   double passwords) {
  std::vector<named_check> checks;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    std::vector<std::int64_t> observed;
    for (const double count : seen[i]) {
      observed.push_back(static_cast<std::int64_t>(count));
    }
    checks.push_back({"characters at position " + std::to_string(i),
                      pearson(observed, expected[i])});
  }
  for (std::size_t c = 0; c < 128; ++c) {
    std::vector<std::int64_t> observed;
    std::vector<double> share;
    double seen_anywhere = 0;
    double expected_anywhere = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      observed.push_back(static_cast<std::int64_t>(seen[i][c]));
      share.push_back(expected[i][c]);
      seen_anywhere += seen[i][c];
      expected_anywhere += expected[i][c];
    }
    if (expected_anywhere == 0 && seen_anywhere == 0) {
      continue;
    }
    observed.push_back(static_cast<std::int64_t>(passwords - seen_anywhere));
    share.push_back(passwords - expected_anywhere);
    checks.push_back({std::string("places of '") + static_cast<char>(c) + "'",
                      pearson(observed, share)});
  }
  return checks;
}

keystream_generator& system_generator() {
  static std::optional<keystream_generator> generator;
  if (!generator && !seed_generator(generator).what.empty()) {
    ADD_FAILURE() << "cannot seed the generator";
    std::abort();
  }
  return *generator;
}

// Draws the sample's passwords, `passwords_per_sample` of them, and tallies
// where their characters stand.
using sampler = std::function<position_tally()>;

// The tally of a run of draws from `drawer`, whose passwords must fit.
position_tally drawn_tally(const rule_drawer& drawer,
                           const rule_sample& sample) {
  position_tally seen(sample.length);
  const std::optional<reference_rule> reference =
      read_reference_rule(sample.rule);
  std::array<char, most_pool_characters> password{};
  int flawed = 0;
  rule_draw_state state(drawer);
  for (int i = 0; i < passwords_per_sample; ++i) {
    draw_fitting(drawer, state, password.data(), system_generator());
    const std::string text(password.data(), drawer.length);
    flawed +=
        reference_flaw(*reference, text, sample.letter_first).empty() ? 0 : 1;
    for (std::size_t k = 0; k < text.size(); ++k) {
      seen[k][static_cast<unsigned char>(text[k])] += 1;
    }
  }
  EXPECT_EQ(flawed, 0) << sample.name;
  return seen;
}

// The checks that went over their bound in two samples, each named with
// both statistics; and the check closest to its bound in the first.
std::vector<std::string> confirmed_failures(const sampler& draw,
                                            const rule_sample& sample,
                                            std::string& closest) {
  const position_tally expected = expected_tally(sample, passwords_per_sample);
  const std::vector<named_check> first =
      checks_of(draw(), expected, passwords_per_sample);
  std::vector<named_check> second;
  std::vector<std::string> failures;
  double worst = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const double bound = chi_square_bound(first[i].value.freedom, significance);
    if (first[i].value.statistic / bound >= worst) {
      worst = first[i].value.statistic / bound;
      closest = first[i].name + ": " +
                std::to_string(first[i].value.statistic) + " against " +
                std::to_string(bound);
    }
    if (first[i].value.statistic < bound) {
      continue;
    }
    if (second.empty()) {
      second = checks_of(draw(), expected, passwords_per_sample);
    }
    if (!(second[i].value.statistic < bound)) {
      failures.push_back(first[i].name + ": " +
                         std::to_string(first[i].value.statistic) + " and " +
                         std::to_string(second[i].value.statistic) +
                         " against " + std::to_string(bound));
    }
  }
  return failures;
}

std::vector<std::string> confirmed_failures(const rule_drawer& drawer,
                                            const rule_sample& sample,
                                            std::string& closest) {
  return confirmed_failures([&] { return drawn_tally(drawer, sample); }, sample,
                            closest);
}

std::unique_ptr<rule_drawer> prepared(const rule_sample& sample,
                                      draw_method method) {
  auto drawer = std::make_unique<rule_drawer>();
  parsed_rule rule;
  EXPECT_EQ(parse_rule(sample.rule, rule).view(), "");
  rule.letter_first = sample.letter_first;
  EXPECT_EQ(
      prepare_drawer(*drawer, rule, static_cast<int>(sample.length), method)
          .view(),
      "");
  EXPECT_EQ(drawer->method, method);
  return drawer;
}

class RuleStatistics
    : public ::testing::TestWithParam<std::tuple<rule_sample, draw_method>> {};

TEST_P(RuleStatistics, EveryPasswordThatFitsIsEquallyLikely) {
  const auto& [sample, method] = GetParam();
  const auto drawer = prepared(sample, method);
  std::string closest;
  for (const std::string& failure :
       confirmed_failures(*drawer, sample, closest)) {
    ADD_FAILURE() << sample.name << ", " << failure;
  }
  std::printf("%s: %d passwords, closest %s\n", sample.name,
              passwords_per_sample, closest.c_str());
}

// The passwords of the command's stream (`passmint --rules=RULE LENGTH -n
// COUNT`, with --letter-first where the sample has a letter first), read
// back from its lines: fitted readies the drawer, and each buffer the
// command fills starts a run of draws of its own.
position_tally stream_tally(const rule_sample& sample) {
  static const auto fitted = std::make_unique<fitted_rules>();
  const std::string rules = std::string("--rules=") + sample.rule;
  const std::string length = std::to_string(sample.length);
  const std::string count = std::to_string(passwords_per_sample);
  std::vector<const char*> arguments = {rules.c_str(), length.c_str(), "-n",
                                        count.c_str()};
  if (sample.letter_first) {
    arguments.push_back("--letter-first");
  }
  const command_request request = parse_command_line(arguments);
  EXPECT_EQ(problem_of(request), "");
  EXPECT_EQ(fit_rules(request, *fitted).what, "");
  std::vector<char> written(static_cast<std::size_t>(passwords_per_sample) *
                            (sample.length + 1));
  const auto out = std::make_unique<output_channel>();
  open_writer(*out, written);
  EXPECT_EQ(write_passwords(request, *fitted, *out, system_generator()).end,
            run_end::succeeded);
  position_tally seen(sample.length);
  std::string_view lines = flushed_text(*out);
  int passwords = 0;
  for (std::size_t end = lines.find('\n'); end != std::string_view::npos;
       end = lines.find('\n')) {
    for (std::size_t k = 0; k < end && k < sample.length; ++k) {
      seen[k][static_cast<unsigned char>(lines[k])] += 1;
    }
    EXPECT_EQ(end, sample.length);
    lines.remove_prefix(end + 1);
    ++passwords;
  }
  EXPECT_EQ(passwords, passwords_per_sample);
  return seen;
}

TEST(RuleStatistics, TheCommandsStreamIsUniformToo) {
  for (const rule_sample& sample : samples) {
    std::string closest;
    for (const std::string& failure : confirmed_failures(
             [&] { return stream_tally(sample); }, sample, closest)) {
      ADD_FAILURE() << sample.name << ", the command's stream, " << failure;
    }
    std::printf("%s, the command's stream: %d passwords, closest %s\n",
                sample.name, passwords_per_sample, closest.c_str());
  }
}

using rule_case = std::tuple<rule_sample, draw_method>;

std::string case_name(const ::testing::TestParamInfo<rule_case>& info) {
  constexpr std::array<const char*, 4> methods = {
      "fastest", "rejection", "composition", "class_by_class"};
  return std::string(std::get<0>(info.param).name) + "_" +
         methods[static_cast<std::size_t>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleStatistics,
    ::testing::Combine(::testing::ValuesIn(samples),
                       ::testing::Values(draw_method::rejection,
                                         draw_method::composition,
                                         draw_method::class_by_class)),
    case_name);

TEST(RuleStatisticsPower, CountVectorsDrawnAlikeFail) {
  // What browsers do, near enough: counts of each class not weighed by the
  // passwords they make, here each vector as likely as any other.
  const rule_sample& sample = samples[0];
  const auto drawer = prepared(sample, draw_method::composition);
  for (std::uint32_t v = 0; v < drawer->vector_count; ++v) {
    drawer->weights_so_far[v] = v + 1;
  }
  guide_vectors(*drawer);
  std::string closest;
  const std::vector<std::string> failures =
      confirmed_failures(*drawer, sample, closest);
  ASSERT_FALSE(failures.empty());
  std::printf("count vectors alike: %zu checks failed twice, first %s\n",
              failures.size(), failures.front().c_str());
}

}  // namespace
}  // namespace passmint
