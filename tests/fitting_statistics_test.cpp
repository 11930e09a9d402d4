// SPDX-License-Identifier: ISC
// Draws passphrases of at most a length by the million and holds them to
// the exact share of every one that fits: of a tiny list, every sequence of
// words alike; of the built-in list as the command streams `-w 4
// --max-length=20`, the length of the word at each position and, where
// enough are drawn, each word there. A check over the bound that a uniform
// draw exceeds once in a million must go over it again in a fresh sample to
// fail; a draw that takes each word in turn from those that still leave
// room fails both, leaning as it does to long words first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chi_square.h"
#include "command/command.h"
#include "composition/keystream_generator.h"
#include "composition/length_draw.h"
#include "composition/passphrase.h"
#include "length_reference.h"

#ifndef PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH
#define PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH 1000000
#endif

namespace passmint {
namespace {

constexpr int passphrases_per_sample = PASSMINT_STATISTICS_PASSWORDS_PER_LENGTH;
constexpr double significance = 1e-6;
// A word is checked alone at a position where it is expected this often.
constexpr double least_expected_per_word = 10.0;

struct named_check {
  std::string name;
  chi_square value;
};

keystream_generator& system_generator() {
  static std::optional<keystream_generator> generator;
  if (!generator && !seed_generator(generator).what.empty()) {
    ADD_FAILURE() << "cannot seed the generator";
    std::abort();
  }
  return *generator;
}

// --- a tiny list: every sequence ---

// Eleven words of 1 to 5 characters, none twice.
const std::vector<std::string_view> tiny_words = {
    "a", "b", "cd", "ef", "gh", "ijk", "lmn", "opqr", "stuv", "wxyz", "abcde"};

struct tiny_list {
  std::string letters;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> length_starts;
  word_list list{};
};

const tiny_list& tiny() {
  static const tiny_list made = [] {
    tiny_list t;
    std::uint32_t longest = 0;
    for (const std::string_view word : tiny_words) {
      while (t.length_starts.size() <= word.size()) {
        t.length_starts.push_back(static_cast<std::uint32_t>(t.starts.size()));
      }
      t.starts.push_back(static_cast<std::uint32_t>(t.letters.size()));
      t.letters += word;
      longest = std::max(longest, static_cast<std::uint32_t>(word.size()));
    }
    t.length_starts.push_back(static_cast<std::uint32_t>(t.starts.size()));
    t.starts.push_back(static_cast<std::uint32_t>(t.letters.size()));
    t.letters.append(word_read_width, '\0');
    t.list = {t.letters.data(),
              t.starts.data(),
              static_cast<std::uint32_t>(tiny_words.size()),
              longest,
              t.length_starts.data(),
              longest};
    return t;
  }();
  return made;
}

class FittingTinyListStatistics : public ::testing::TestWithParam<bool> {};

// Mixes drawn at once, or class by class.
TEST_P(FittingTinyListStatistics, EverySequenceIsEquallyLikely) {
  const bool mixes = GetParam();
  constexpr std::uint32_t words = 3;
  constexpr std::uint32_t budget = 8;
  const word_list& list = tiny().list;
  // Every fitting sequence, numbered.
  std::map<std::vector<std::uint32_t>, std::size_t> numbers;
  for (std::uint32_t a = 0; a < list.count; ++a) {
    for (std::uint32_t b = 0; b < list.count; ++b) {
      for (std::uint32_t c = 0; c < list.count; ++c) {
        const std::size_t characters = word_at(list, a).size() +
                                       word_at(list, b).size() +
                                       word_at(list, c).size();
        if (a != b && b != c && a != c && characters <= budget) {
          numbers.emplace(std::vector<std::uint32_t>{a, b, c}, numbers.size());
        }
      }
    }
  }
  length_table_problem problem{};
  const length_table* table =
      make_length_table(list, words, budget, problem, mixes);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->mix_count > 0, mixes);
  const auto sample = [&] {
    std::vector<std::int64_t> seen(numbers.size());
    std::int64_t other = 0;
    std::vector<std::uint32_t> picked(words);
    fitting_draw draw{};
    for (int i = 0; i < passphrases_per_sample; ++i) {
      draw_fitting_words(*table, picked.data(), draw, system_generator());
      const auto found = numbers.find(picked);
      found != numbers.end() ? ++seen[found->second] : ++other;
    }
    EXPECT_EQ(other, 0) << "sequences that do not fit";
    return pearson(
        seen, std::vector<double>(numbers.size(),
                                  double{passphrases_per_sample} /
                                      static_cast<double>(numbers.size())));
  };
  const chi_square first = sample();
  const double bound = chi_square_bound(first.freedom, significance);
  if (!(first.statistic < bound)) {
    const chi_square second = sample();
    EXPECT_LT(second.statistic, bound)
        << "first " << first.statistic << ", then " << second.statistic;
  }
  std::printf("tiny list, %s: %zu sequences, %d drawn, %.2f against %.2f\n",
              mixes ? "by mixes" : "class by class", numbers.size(),
              passphrases_per_sample, first.statistic, bound);
}

INSTANTIATE_TEST_SUITE_P(Draws, FittingTinyListStatistics, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& mixes) {
                           return mixes.param ? "by_mixes" : "class_by_class";
                         });

// --- the built-in list as the command streams it ---

constexpr std::uint32_t stream_words = 4;
constexpr std::size_t stream_max_length = 20;

// The built-in list's words of each length.
std::vector<std::uint32_t> built_in_lengths() {
  const word_list list = built_in_words(false);
  std::vector<std::uint32_t> n;
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    n.push_back(list.length_starts[c + 1] - list.length_starts[c]);
  }
  return n;
}

// How many of `passphrases` hold a word of each length at any one
// position: n[c] times the sequences of the rest without that word, in
// what it leaves.
std::vector<double> expected_lengths(double passphrases) {
  const std::vector<std::uint32_t> n = built_in_lengths();
  const std::uint32_t budget = stream_max_length - (stream_words - 1);
  const auto all =
      static_cast<double>(sequences_by_lengths(n, stream_words, budget));
  std::vector<double> expected(n.size());
  for (std::uint32_t c = 1; c < n.size(); ++c) {
    if (n[c] == 0 || c > budget) {
      continue;
    }
    std::vector<std::uint32_t> rest = n;
    --rest[c];
    expected[c] = passphrases * n[c] *
                  static_cast<double>(sequences_by_lengths(
                      rest, stream_words - 1, budget - c)) /
                  all;
  }
  return expected;
}

// What a sample held: the word at each position, [position][word].
using word_tally = std::vector<std::vector<std::int64_t>>;

// The checks of a tally: at each position, the length of its word, and
// each word of the lengths drawn often enough there.
std::vector<named_check> checks_of(const word_tally& seen, double passphrases) {
  const word_list list = built_in_words(false);
  const std::vector<double> lengths = expected_lengths(passphrases);
  std::vector<named_check> checks;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    std::vector<std::int64_t> by_length(lengths.size());
    std::vector<std::int64_t> words;
    std::vector<double> expected_words;
    for (std::uint32_t c = 0; c < lengths.size(); ++c) {
      const std::uint32_t first = list.length_starts[c];
      const std::uint32_t size = list.length_starts[c + 1] - first;
      for (std::uint32_t w = first; w < first + size; ++w) {
        by_length[c] += seen[i][w];
      }
      if (size > 0 && lengths[c] / size >= least_expected_per_word) {
        words.insert(words.end(), seen[i].begin() + first,
                     seen[i].begin() + first + size);
        expected_words.insert(expected_words.end(), size, lengths[c] / size);
      }
    }
    checks.push_back({"lengths at position " + std::to_string(i),
                      pearson(by_length, lengths)});
    checks.push_back({"words at position " + std::to_string(i),
                      pearson(words, expected_words)});
  }
  return checks;
}

// Reads a line of the stream back into the tally; false for one that is
// not a passphrase of the built-in list within the length.
bool tally_line(std::string_view line, word_tally& seen) {
  static const std::unordered_map<std::string_view, std::uint32_t> index = [] {
    std::unordered_map<std::string_view, std::uint32_t> words;
    const word_list list = built_in_words(false);
    for (std::uint32_t w = 0; w < list.count; ++w) {
      words.emplace(word_at(list, w), w);
    }
    return words;
  }();
  if (line.size() > stream_max_length) {
    return false;
  }
  std::vector<std::uint32_t> words;
  while (words.size() < stream_words) {
    const std::size_t end = std::min(line.find('-'), line.size());
    const auto found = index.find(line.substr(0, end));
    if (found == index.end() ||
        std::find(words.begin(), words.end(), found->second) != words.end()) {
      return false;
    }
    words.push_back(found->second);
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    ++seen[i][words[i]];
  }
  return line.empty();
}

// `count` passphrases as the command writes `passmint -w 4 --max-length=20
// -n COUNT`, a part at a time, its mixes drawn at once or class by class.
word_tally stream_sample(int count, bool mixes) {
  constexpr int part = 100000;
  command_request request;
  request.action = command_action::passphrases;
  request.passphrase = {static_cast<int>(stream_words)};
  request.max_length = stream_max_length;
  length_table_problem problem{};
  request.passphrase.fitting =
      make_length_table(built_in_words(false), stream_words,
                        stream_max_length - (stream_words - 1), problem, mixes);
  EXPECT_NE(request.passphrase.fitting, nullptr);
  std::vector<char> written(part * (stream_max_length + 1));
  const auto out = std::make_unique<output_channel>();
  word_tally seen(stream_words, std::vector<std::int64_t>(built_in_word_count));
  int flawed = 0;
  for (int done = 0; done < count; done += part) {
    request.count = static_cast<std::uint64_t>(std::min(part, count - done));
    open_writer(*out, written);
    EXPECT_EQ(write_passphrases(request, *out, system_generator()).end,
              run_end::succeeded);
    std::string_view lines = flushed_text(*out);
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      flawed += tally_line(lines.substr(0, end), seen) ? 0 : 1;
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
  }
  EXPECT_EQ(flawed, 0);
  return seen;
}

// The checks over their bound in two samples of `draw`; the one closest to
// its bound in the first, in `closest`.
std::vector<std::string> confirmed_failures(
    const std::function<word_tally()>& draw, std::string& closest) {
  const auto passphrases = double{passphrases_per_sample};
  const std::vector<named_check> first = checks_of(draw(), passphrases);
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
      second = checks_of(draw(), passphrases);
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

class FittingStreamStatistics : public ::testing::TestWithParam<bool> {};

TEST_P(FittingStreamStatistics, WithinTwentyCharactersIsUniform) {
  const bool mixes = GetParam();
  std::string closest;
  for (const std::string& failure : confirmed_failures(
           [mixes] { return stream_sample(passphrases_per_sample, mixes); },
           closest)) {
    ADD_FAILURE() << failure;
  }
  std::printf("-w 4 --max-length=20, %s: %d passphrases streamed, closest %s\n",
              mixes ? "by mixes" : "class by class", passphrases_per_sample,
              closest.c_str());
}

INSTANTIATE_TEST_SUITE_P(Draws, FittingStreamStatistics, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& mixes) {
                           return mixes.param ? "by_mixes" : "class_by_class";
                         });

TEST(FittingStatisticsPower, WordsTakenInTurnFromThoseThatLeaveRoomFail) {
  // Each word drawn alike from the words that leave the later ones room
  // for the shortest: every such passphrase fits, but the first words are
  // too often long ones, and the last too often short.
  const word_list list = built_in_words(false);
  const auto draw = [&list] {
    word_tally seen(stream_words,
                    std::vector<std::int64_t>(built_in_word_count));
    constexpr std::uint32_t shortest = 3;
    for (int n = 0; n < passphrases_per_sample; ++n) {
      std::uint32_t left = stream_max_length - (stream_words - 1);
      std::vector<std::uint32_t> words;
      for (std::uint32_t i = 0; i < stream_words; ++i) {
        const std::uint32_t room = left - shortest * (stream_words - 1 - i);
        const std::uint32_t fitting =
            list.length_starts[std::min(room, list.longest_characters) + 1];
        std::uint32_t w = 0;
        do {
          w = uniform_index(system_generator(), fitting);
        } while (std::find(words.begin(), words.end(), w) != words.end());
        words.push_back(w);
        left -= static_cast<std::uint32_t>(word_at(list, w).size());
      }
      for (std::size_t i = 0; i < words.size(); ++i) {
        ++seen[i][words[i]];
      }
    }
    return seen;
  };
  std::string closest;
  const std::vector<std::string> failures = confirmed_failures(draw, closest);
  ASSERT_FALSE(failures.empty());
  std::printf("words in turn: %zu checks failed twice, first %s\n",
              failures.size(), failures.front().c_str());
}

}  // namespace
}  // namespace passmint
