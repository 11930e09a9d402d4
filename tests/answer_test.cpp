// SPDX-License-Identifier: ISC
#include "dialogue/answer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "composition/length.h"
#include "number_forms.h"

namespace passmint {
namespace {

// Answers up to this size are also cut in two at every byte, so that each
// multi-byte character is split once; the long ones are about volume.
constexpr std::size_t split_answer_limit = 64;

TEST(LengthAnswer, EveryFormGetsItsVerdictWholeAndInPieces) {
  for (const transcript::number_form& form : transcript::number_forms()) {
    const std::string_view answer = form.answer;
    const length_verdict whole = classify_length(answer);
    EXPECT_EQ(whole.kind, form.kind) << form.name;
    EXPECT_EQ(whole.length, form.length) << form.name;
    if (answer.size() > split_answer_limit) {
      continue;
    }
    // The bound is inclusive, so a three-byte answer gets four cuts. The first and last leave one
    // piece empty, which must not change the verdict, and an empty answer still gets one pass,
    // with both pieces empty.
    for (std::size_t split = 0; split <= answer.size(); ++split) {
      // A reader accumulates what it is given, so each cut needs a fresh one.
      number_reader reader;
      read_more(reader, answer.substr(0, split));
      read_more(reader, answer.substr(split));
      const length_verdict pieces = classify_length(number_so_far(reader));
      EXPECT_EQ(pieces.kind, form.kind) << form.name << " split at " << split;
      EXPECT_EQ(pieces.length, form.length)
          << form.name << " split at " << split;
    }
  }
}

TEST(RepeatAnswer, OnlyExactlyNOrCapitalNDeclines) {
  // Surrounding blanks are not trimmed and a repeated letter is not forgiven: whatever differs
  // from the single letter, even an empty answer, does not decline.
  const std::pair<std::string_view, bool> cases[] = {
      {"n", true},   {"N", true},   {"", false},   {"y", false},  {"Y", false},
      {"no", false}, {" n", false}, {"n ", false}, {"nn", false}, {"\r", false},
  };
  for (const auto& [answer, declined] : cases) {
    repeat_classifier classifier;
    classify_more(classifier, answer);
    EXPECT_EQ(declines(classifier), declined) << '"' << answer << '"';
  }
  // The pieces add up to "no". Judging the first piece alone would decline, so the verdict must
  // take in later bytes, across an empty piece too.
  repeat_classifier split;
  classify_more(split, "n");
  classify_more(split, "");
  classify_more(split, "o");
  EXPECT_FALSE(declines(split));
}

}  // namespace
}  // namespace passmint
