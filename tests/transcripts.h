// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_TRANSCRIPTS_H_
#define PASSMINT_TESTS_TRANSCRIPTS_H_

// Whole conversations: what is typed and, byte for byte, what the program
// answers. The in-memory dialogue (dialogue_test.cpp) and the program as a
// process (e2e_test.cpp) both run every row, so that the two can never hold
// different views of one conversation.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace passmint::transcript {

// The program's words, written out again rather than taken from its own
// constants, so that a changed word fails a test. Prompts leave the cursor
// after them; refusals and the farewell are whole lines.
inline constexpr std::string_view length_prompt =
    "how many character's for the password between 6 to 50 ? :  ";
inline constexpr std::string_view below_minimum_refusal =
    "you need at least 6 character's\n";
inline constexpr std::string_view above_maximum_refusal =
    "you can have at most 50 characters\n";
inline constexpr std::string_view reentry_prompt =
    "please enter a number again:  ";
inline constexpr std::string_view not_a_number_refusal =
    "please enter numbers only\n";
inline constexpr std::string_view after_not_a_number_prompt =
    "how many characters for the password? :  ";
inline constexpr std::string_view password_label = "Your password is :   ";
inline constexpr std::string_view repeat_question =
    "-> do you want to perform another password? (y/n)";
inline constexpr std::string_view farewell = "program exited\n";
// What ends the last prompt's line when input ends there.
inline constexpr std::string_view ended = "\n";

inline std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text.append(part);
  }
  return text;
}

// What follows each refused answer, up to the next prompt included.
inline const std::string too_few =
    join({below_minimum_refusal, reentry_prompt});
inline const std::string too_many =
    join({above_maximum_refusal, reentry_prompt});
inline const std::string numbers_only =
    join({not_a_number_refusal, after_not_a_number_prompt});

// Stands for a sound password of `length` characters in expected text.
inline std::string stand_in(std::size_t length) {
  return "<password of " + std::to_string(length) + ">";
}

// What follows an accepted length, up to the repeat question included.
inline std::string password(std::size_t length) {
  return join(
      {"\n", password_label, stand_in(length), "\n\n", repeat_question});
}

// `text` with each password checked and replaced by its stand-in, so that
// the rest can be compared whole. A flawed password is kept, with its flaw,
// for the comparison to fail on and show. A password runs from its label to
// the line end, which on a terminal starts with CR.
inline std::string masked(std::string_view text) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(password_label); at != std::string_view::npos;
       at = text.find(password_label, from)) {
    const std::size_t start = at + password_label.size();
    const std::size_t stop =
        std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view found = text.substr(start, stop - start);
    const std::string_view flaw = password_flaw(found);
    result.append(text.substr(from, start - from));
    result.append(
        flaw.empty() ? stand_in(found.size())
                     : join({"<flawed password \"", found, "\": ", flaw, ">"}));
    from = stop;
  }
  result.append(text.substr(from));
  return result;
}

struct row {
  std::string_view name;  // CamelCase: it names the process run's tests
  std::string input;
  std::string expected;  // each password as its stand-in
};

inline std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) {
    result.append(text);
  }
  return result;
}

// `text` as UTF-16 bytes, little- or big-endian, as Windows tools save it.
inline std::string utf16(std::u16string_view text, bool little_endian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFFU);
    const auto high = static_cast<char>(unit >> 8U);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

inline std::vector<row> rows() {
  // Long answers are read as they arrive and never stored.
  const std::string long_junk = std::string(200000, 'x') + "\n";
  const std::string long_number = std::string(200000, '0') + "12\n";
  return {
      {"OneRequest", "12\nn\n", join({length_prompt, password(12), farewell})},
      {"ShortestAndLongest", "6\ny\n50\nn\n",
       join({length_prompt, password(6), length_prompt, password(50),
             farewell})},
      // Refused answers are asked again until one fits.
      {"RefusalsThenPassword", "5\nabc\n12\nn\n",
       join({length_prompt, too_few, numbers_only, password(12), farewell})},
      {"RefusalsThenCapitalN", "5\nabc\n12\nN\n",
       join({length_prompt, too_few, numbers_only, password(12), farewell})},
      {"ZeroAndNegative", "0\n-3\n8\nN\n",
       join({length_prompt, too_few, too_few, password(8), farewell})},
      {"ZeroNegativeThenSpacedNumber", "0\n-3\n 8 \nn\n",
       join({length_prompt, too_few, too_few, password(8), farewell})},
      {"EmptyAnswerIsNotANumber", "\nabc\n6\nn\n",
       join(
           {length_prompt, numbers_only, numbers_only, password(6), farewell})},
      {"AboveMaximum", "51\n7\nn\n",
       join({length_prompt, too_many, password(7), farewell})},
      {"AboveMaximumThenLongest", "51\n50\nn\n",
       join({length_prompt, too_many, password(50), farewell})},
      {"EveryRefusalInTurn", "abc\n5\n51\n1_2\nn\n",
       join({length_prompt, numbers_only, too_few, too_many, password(12),
             farewell})},
      {"SpacesAroundNumber", " 8 \nn\n",
       join({length_prompt, password(8), farewell})},
      {"LongAnswers", long_junk + long_number + "n\n",
       join({length_prompt, numbers_only, password(12), farewell})},
      // Only exactly "n" or "N" ends the run; anything else asks again.
      {"RepeatAnswersOtherThanN",
       "6\nno\n6\nY\n6\n\n6\n n\n6\nn \n6\ny\n6\nN\n",
       join({length_prompt, repeated(join({password(6), length_prompt}), 6),
             password(6), farewell})},
      {"RepeatAnswersOtherThanNAfterSevenLengths",
       "7\nno\n8\nY\n9\n\n10\n n\n11\nn \n12\ny\n13\nN\n",
       join({length_prompt, password(7), length_prompt, password(8),
             length_prompt, password(9), length_prompt, password(10),
             length_prompt, password(11), length_prompt, password(12),
             length_prompt, password(13), farewell})},
      // Line ends.
      {"CrlfLineEnds", "5\r\nabc\r\n9\r\nn\r\n",
       join({length_prompt, too_few, numbers_only, password(9), farewell})},
      {"CrlfLineEndsOfOneRequest", "12\r\nn\r\n",
       join({length_prompt, password(12), farewell})},
      {"LastLineWithoutLineEnd", "9\nn",
       join({length_prompt, password(9), farewell})},
      {"LastLineOfOneRequestWithoutLineEnd", "12\nn",
       join({length_prompt, password(12), farewell})},
      // A CR belongs to the line end only right before LF: "n\r" is not "n".
      {"CarriageReturnBeforeEndOfInput", "9\nn\r",
       join({length_prompt, password(9), length_prompt, ended})},
      {"CarriageReturnBeforeCrlf", "12\nn\r\r\nN\n",
       join({length_prompt, password(12), length_prompt, numbers_only, ended})},
      // The end of input at each prompt ends the run.
      {"EndOfInputAtLengthPrompt", "", join({length_prompt, ended})},
      {"EndOfInputAfterNotANumber", "abc\n",
       join({length_prompt, numbers_only, ended})},
      // After a refused number it is answered as a non-number, and the
      // question asked once more ends too.
      {"EndOfInputAtReentryPrompt", "5\n",
       join({length_prompt, too_few, numbers_only, ended})},
      {"EndOfInputAtReentryPromptAfterAboveMaximum", "99\n",
       join({length_prompt, too_many, numbers_only, ended})},
      {"EndOfInputAtRepeatQuestion", "8\n",
       join({length_prompt, password(8), ended})},
      {"EndOfInputAtRepeatQuestionAfterTwelve", "12\n",
       join({length_prompt, password(12), ended})},
      {"EndOfInputEndsUnfinishedAnswer", "abc\n8",
       join({length_prompt, numbers_only, password(8), ended})},
      // A byte-order mark at the very start is skipped, or says the input is
      // UTF-16; anywhere else it is an ordinary character, and no number.
      {"Utf8ByteOrderMark",
       "\xEF\xBB\xBF"
       "12\nn\n",
       join({length_prompt, password(12), farewell})},
      {"Utf16LittleEndianWithMark",
       utf16(u"\ufeff"
             u"5\r\n\u0661\u0662\r\nn\r\n",
             true),
       join({length_prompt, too_few, password(12), farewell})},
      {"Utf16BigEndianWithMark",
       utf16(u"\ufeff"
             u"abc\n12\nN\n",
             false),
       join({length_prompt, numbers_only, password(12), farewell})},
      {"ByteOrderMarkLater",
       "abc\n\xEF\xBB\xBF"
       "12\n",
       join({length_prompt, numbers_only, numbers_only, ended})},
  };
}

}  // namespace passmint::transcript

#endif  // PASSMINT_TESTS_TRANSCRIPTS_H_
