// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_NUMBER_FORMS_H_
#define PASSMINT_TESTS_NUMBER_FORMS_H_

// Every form of length answer and its verdict. The answer classifier
// (answer_test.cpp) and the in-memory dialogue (dialogue_test.cpp) take
// every row; the program as a process (e2e_test.cpp) takes the rows marked
// for it, delivered whole and a byte per read, where a multi-byte character
// falls across reads.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "composition/length.h"
#include "transcripts.h"

namespace passmint::transcript {

enum class runs { in_memory, also_as_process };

struct number_form {
  std::string_view name;  // CamelCase: it names the process run's tests
  std::string answer;
  answer_kind kind;
  int length;  // when accepted; 0 otherwise
  runs where = runs::in_memory;
};

// `prefix`, then `count` copies of `digit`, then `suffix`.
inline std::string long_number(std::string_view prefix, char digit,
                               std::size_t count,
                               std::string_view suffix = "") {
  std::string text(prefix);
  text.append(count, digit);
  text += suffix;
  return text;
}

inline std::vector<number_form> number_forms() {
  constexpr auto accepted = answer_kind::accepted;
  constexpr auto not_a_number = answer_kind::not_a_number;
  constexpr auto below = answer_kind::below_minimum;
  constexpr auto above = answer_kind::above_maximum;
  constexpr auto process = runs::also_as_process;
  return {
      // Plain numbers and the range's edges.
      {"Twelve", "12", accepted, 12},
      {"Shortest", "6", accepted, 6},
      {"Longest", "50", accepted, 50},
      {"OneTooFew", "5", below, 0},
      {"Zero", "0", below, 0},
      {"OneTooMany", "51", above, 0},
      {"Hundred", "100", above, 0},
      // Signs.
      {"PlusTwelve", "+12", accepted, 12},
      {"PlusSign", "+9", accepted, 9, process},
      {"MinusThree", "-3", below, 0},
      {"MinusTwelve", "-12", below, 0},
      {"Negative", "-8", below, 0, process},
      {"MinusZero", "-0", below, 0, process},
      {"PlusZero", "+0", below, 0},
      {"SpaceAfterMinus", "- 3", not_a_number, 0},
      {"SpaceAfterSign", "- 8", not_a_number, 0, process},
      {"PlusAlone", "+", not_a_number, 0},
      {"SignAlone", "-", not_a_number, 0, process},
      {"TwoSigns", "+-3", not_a_number, 0},
      {"SignAfterDigits", "12-", not_a_number, 0},
      // Underscores between digits only, one at a time.
      {"UnderscoreInTen", "1_0", accepted, 10},
      {"UnderscoreInTwentyFive", "2_5", accepted, 25},
      {"UnderscoreBetweenDigits", "1_2", accepted, 12, process},
      {"TwoUnderscores", "1_2_3", above, 0},
      {"DoubleUnderscoreInTen", "1__0", not_a_number, 0},
      {"DoubleUnderscore", "1__2", not_a_number, 0, process},
      {"LeadingUnderscoreOfTen", "_10", not_a_number, 0},
      {"LeadingUnderscore", "_12", not_a_number, 0, process},
      {"TrailingUnderscoreOfTen", "10_", not_a_number, 0},
      {"TrailingUnderscore", "12_", not_a_number, 0, process},
      {"UnderscoreAfterSign", "+_10", not_a_number, 0},
      // Leading zeros.
      {"LeadingZeros", "007", accepted, 7, process},
      {"ManyLeadingZeros", "0000000000000000000000000000012", accepted, 12},
      {"LeadingZerosBelowMinimum", "00005", below, 0},
      // White space around the answer, never inside it.
      {"SpacesAround", " 8 ", accepted, 8},
      {"SpacesAroundTwoScriptDigits", " \u0661\u0662 ", accepted, 12},
      {"SpaceAndTabAfter", " 49\t", accepted, 49},
      {"AsciiControlSpaces", "\t8\v\f\r", accepted, 8},
      {"NoBreakAndIdeographicSpace",
       "\u00a0"
       "8\u3000",
       accepted, 8},
      {"UnicodeWhiteSpace", "\u00a0\u30009\u2003", accepted, 9, process},
      {"EmSpaceAndLineSeparator", "\u2003+9\u2028", accepted, 9},
      {"IdeographicSpaceAndUnderscore", "\u3000+1_9\u2028", accepted, 19},
      {"NextLine",
       "\u0085"
       "20",
       accepted, 20},
      {"SpaceInside", "1 2", not_a_number, 0},
      {"TwoNumbers", "8 9", not_a_number, 0, process},
      // Zero width space is not white space.
      {"ZeroWidthSpace",
       "\u200b"
       "12",
       not_a_number, 0},
      {"EmptyLine", "", not_a_number, 0, process},
      {"OnlySpaces", "   ", not_a_number, 0},
      // Digits of other scripts carry their decimal value.
      {"ArabicIndicDigits", "\u0661\u0662", accepted, 12, process},
      {"DevanagariDigits", "\u096a\u0968", accepted, 42, process},
      {"FullwidthFifteen", "\uff11\uff15", accepted, 15},
      {"FullwidthDigits", "\uff12\uff10", accepted, 20, process},
      {"MathematicalZero", "\U0001d7d8", below, 0},
      // Adjacent runs of mathematical digits: bold 9, then double-struck 0.
      {"BoldNineThenDoubleStruckZero", "\U0001d7d7\U0001d7d8", above, 0},
      {"DoubleStruckZeroThenBoldNine", "\U0001d7d8\U0001d7d7", accepted, 9},
      {"MixedScriptsThirteen", "1\u0663", accepted, 13},
      {"MixedScripts", "1\u0666", accepted, 16, process},
      // Superscripts are No, Roman numerals Nl and CJK numerals Lo: not Nd.
      {"SuperscriptTwo", "\u00b2", not_a_number, 0},
      {"SuperscriptDigits", "\u00b9\u00b2", not_a_number, 0, process},
      {"RomanNumeralSeven", "\u2166", not_a_number, 0},
      {"CjkSeven", "\u4e03", not_a_number, 0},
      // Which digits exist is fixed by utf8proc's tables: Debian 12's 2.8.0
      // has Unicode 15.0, whose Kawi and Nag Mundari digits count, and not
      // Unicode 16, whose Garay digits do not. A newer library moves these
      // rows, and the README's stated Unicode version must move with them.
      {"TangsaDigits", "\U00016AC4\U00016AC2", accepted, 42},
      {"TangsaNineteen", "\U00016AC1\U00016AC9", accepted, 19},
      {"KawiDigits", "\U00011F51\U00011F52", accepted, 12},
      {"NagMundariDigits", "\U0001E4F0\U0001E4F9", accepted, 9},
      {"GarayDigits", "\U00010D41\U00010D42", not_a_number, 0},
      // Other number notations.
      {"TrailingLetters", "12abc", not_a_number, 0},
      {"Letters", "abc", not_a_number, 0},
      {"DecimalPointInTwelve", "12.0", not_a_number, 0},
      {"DecimalPoint", "8.0", not_a_number, 0, process},
      {"Exponent", "1e2", not_a_number, 0},
      {"Hexadecimal", "0x10", not_a_number, 0},
      {"ThousandsSeparator", "1,000", not_a_number, 0},
      // U+2212 MINUS SIGN is not ASCII '-'.
      {"UnicodeMinusSign", "\u221212", not_a_number, 0},
      {"Emoji", "4\xf0\x9f\x98\x80", not_a_number, 0},
      // Bytes that are not well-formed UTF-8.
      {"InvalidByteAfterTwelve", "12\xff", not_a_number, 0},
      {"InvalidByte", "1\xff", not_a_number, 0, process},
      {"OverlongOne",
       "\xc0\xb1"
       "2",
       not_a_number, 0},
      {"OverlongEncoding", "1\xc0\xb9", not_a_number, 0, process},
      {"Surrogate", "\xed\xa0\x80", not_a_number, 0},
      {"PastTheLastCodePoint", "\xf4\x90\x80\x80", not_a_number, 0},
      {"TruncatedSequenceAlone", "\xe2\x80", not_a_number, 0},
      {"TruncatedSequenceAfterSpace", " 12 \xe2\x80", not_a_number, 0},
      {"TruncatedSequence", "12\xd9", not_a_number, 0, process},
      {"StrayContinuationByte",
       "\x80"
       "12",
       not_a_number, 0},
      {"NulByte",
       std::string("1\0"
                   "2",
                   3),
       not_a_number, 0},
      // Numbers far beyond any machine integer.
      {"TenThousandDigits", long_number("", '9', 10000), above, 0, process},
      {"NegativeTenThousandDigits", long_number("-", '9', 10000), below, 0,
       process},
      {"TenThousandLeadingZeros", long_number("", '0', 10000, "42"), accepted,
       42},
      {"TenToTheForty", long_number("1", '0', 40), above, 0},
  };
}

// The conversation of one answer and then the end of input.
inline row answered(const number_form& form) {
  std::string expected(length_prompt);
  switch (form.kind) {
    case answer_kind::accepted:
      expected += password(static_cast<std::size_t>(form.length));
      break;
    case answer_kind::below_minimum:
      expected += join({too_few, numbers_only});
      break;
    case answer_kind::above_maximum:
      expected += join({too_many, numbers_only});
      break;
    case answer_kind::not_a_number:
      expected += numbers_only;
      break;
  }
  expected += ended;
  return {form.name, form.answer + "\n", expected};
}

}  // namespace passmint::transcript

#endif  // PASSMINT_TESTS_NUMBER_FORMS_H_
