// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace passmint {
namespace {

struct conversion_case {
  std::string answer;
  answer_kind kind;
  int length;
};

// `prefix`, then `count` copies of `digit`, then `suffix`.
std::string long_number(std::string_view prefix, char digit, std::size_t count,
                        std::string_view suffix = "") {
  std::string text(prefix);
  text.append(count, digit);
  text += suffix;
  return text;
}

constexpr auto accepted = answer_kind::accepted;
constexpr auto not_a_number = answer_kind::not_a_number;
constexpr auto below = answer_kind::below_minimum;
constexpr auto above = answer_kind::above_maximum;

void expect_verdicts(std::span<const conversion_case> cases) {
  for (const conversion_case& c : cases) {
    const length_verdict verdict = classify_length(c.answer);
    EXPECT_EQ(verdict.kind, c.kind) << "answer: \"" << c.answer << "\"";
    EXPECT_EQ(verdict.length, c.length) << "answer: \"" << c.answer << "\"";
  }
}

TEST(Conversion, ClassifiesEveryFormOfAnswer) {
  const conversion_case cases[] = {
      // Plain numbers and the range's edges.
      {"12", accepted, 12},
      {"6", accepted, 6},
      {"50", accepted, 50},
      {"5", below, 0},
      {"0", below, 0},
      {"51", above, 0},
      {"100", above, 0},
      // Signs.
      {"+12", accepted, 12},
      {"-3", below, 0},
      {"-12", below, 0},
      {"-0", below, 0},
      {"+0", below, 0},
      {"- 3", not_a_number, 0},
      {"+", not_a_number, 0},
      {"+-3", not_a_number, 0},
      {"12-", not_a_number, 0},
      // Underscores between digits only, one at a time.
      {"1_0", accepted, 10},
      {"2_5", accepted, 25},
      {"1_2_3", above, 0},
      {"1__0", not_a_number, 0},
      {"_10", not_a_number, 0},
      {"10_", not_a_number, 0},
      {"+_10", not_a_number, 0},
      // Leading zeros.
      {"007", accepted, 7},
      {"0000000000000000000000000000012", accepted, 12},
      {"00005", below, 0},
      // White space around the answer, never inside it.
      {" 8 ", accepted, 8},
      {"\t8\v\f\r", accepted, 8},
      {"\u00a0"
       "8\u3000",
       accepted, 8},                    // no-break and ideographic space
      {"\u2003+9\u2028", accepted, 9},  // em space, line separator
      {"\u0085"
       "20",
       accepted, 20},  // next line (NEL)
      {"1 2", not_a_number, 0},
      {"\u200b"
       "12",
       not_a_number, 0},  // zero width space is not white
      {"", not_a_number, 0},
      {"   ", not_a_number, 0},
      // Digits of other scripts carry their decimal value.
      {"\u0661\u0662", accepted, 12},  // Arabic-Indic
      {"\u096a\u0968", accepted, 42},  // Devanagari
      {"\uff11\uff15", accepted, 15},  // fullwidth
      {"\U0001d7d8", below, 0},        // mathematical double-struck 0
      // Adjacent runs of mathematical digits: bold 9, then double-struck 0.
      {"\U0001d7d7\U0001d7d8", above, 0},
      {"\U0001d7d8\U0001d7d7", accepted, 9},
      {"1\u0663", accepted, 13},    // scripts may mix
      {"\u00b2", not_a_number, 0},  // superscript two is No, not Nd
      {"\u2166", not_a_number, 0},  // Roman numeral seven is Nl
      {"\u4e03", not_a_number, 0},  // CJK seven is Lo
      // Other number notations.
      {"12abc", not_a_number, 0},
      {"abc", not_a_number, 0},
      {"12.0", not_a_number, 0},
      {"1e2", not_a_number, 0},
      {"0x10", not_a_number, 0},
      {"1,000", not_a_number, 0},
      {"\u221212", not_a_number, 0},  // minus sign U+2212 is not ASCII '-'
      // Bytes that are not well-formed UTF-8.
      {"12\xff", not_a_number, 0},
      {"\xc0\xb1"
       "2",
       not_a_number, 0},                      // overlong '1'
      {"\xed\xa0\x80", not_a_number, 0},      // surrogate
      {"\xf4\x90\x80\x80", not_a_number, 0},  // past U+10FFFF
      {" 12 \xe2\x80", not_a_number, 0},      // truncated sequence
      {"\x80"
       "12",
       not_a_number, 0},  // stray continuation byte
      {std::string("1\0"
                   "2",
                   3),
       not_a_number, 0},
      // Numbers far beyond any machine integer.
      {long_number("", '9', 10000), above, 0},
      {long_number("-", '9', 10000), below, 0},
      {long_number("", '0', 10000, "42"), accepted, 42},
      {long_number("1", '0', 40), above, 0},
  };
  expect_verdicts(cases);
}

// Which digits exist is fixed by utf8proc's tables: Debian 12's 2.8.0 has
// Unicode 15.0, whose Kawi and Nag Mundari digits count, and not Unicode 16,
// whose Garay digits do not. A newer library moves this line, and the
// README's stated Unicode version must move with it.
TEST(Conversion, KnowsTheDigitsOfUnicode15AndNoLater) {
  const conversion_case cases[] = {
      {"\U00016AC4\U00016AC2", accepted, 42},     // Tangsa, Unicode 14
      {"\U00011F51\U00011F52", accepted, 12},     // Kawi, Unicode 15
      {"\U0001E4F0\U0001E4F9", accepted, 9},      // Nag Mundari zero and nine
      {"\U00010D41\U00010D42", not_a_number, 0},  // Garay, Unicode 16
  };
  expect_verdicts(cases);
}

TEST(Conversion, GivesTheSameVerdictWhateverTheChunks) {
  const std::string_view answers[] = {" \u0661\u0662 ",
                                      "\u3000+1_9\u2028",
                                      "\xe2\x80",
                                      "4\xf0\x9f\x98\x80",
                                      "1__2",
                                      " 49\t",
                                      "\U00016AC1\U00016AC9"};
  for (const std::string_view answer : answers) {
    const length_verdict whole = classify_length(answer);
    for (std::size_t split = 0; split <= answer.size(); ++split) {
      number_reader reader;
      feed(reader, answer.substr(0, split));
      feed(reader, answer.substr(split));
      const length_verdict pieces = classify_length(finish(reader));
      EXPECT_EQ(pieces.kind, whole.kind) << answer << " split at " << split;
      EXPECT_EQ(pieces.length, whole.length) << answer << " split at " << split;
    }
  }
}

TEST(RepeatAnswer, OnlyExactlyNOrCapitalNDeclines) {
  const std::pair<std::string_view, bool> cases[] = {
      {"n", true},   {"N", true},   {"", false},   {"y", false},  {"Y", false},
      {"no", false}, {" n", false}, {"n ", false}, {"nn", false}, {"\r", false},
  };
  for (const auto& [answer, declined] : cases) {
    repeat_classifier classifier;
    feed(classifier, answer);
    EXPECT_EQ(declines(classifier), declined) << '"' << answer << '"';
  }
  repeat_classifier split;
  feed(split, "n");
  feed(split, "");
  feed(split, "o");
  EXPECT_FALSE(declines(split));
}

}  // namespace
}  // namespace passmint
