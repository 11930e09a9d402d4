// SPDX-License-Identifier: ISC
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "number_forms.h"
#include "test_support.h"
#include "transcripts.h"

namespace passmint {
namespace {

struct conversation {
  std::string text;  // passwords as their stand-ins
  run_end end;
};

// Runs the dialogue over `input` with a fixed generator.
conversation converse(std::string_view input, bool on_terminal = false) {
  auto in = std::make_unique<line_reader>();
  auto out = std::make_unique<output_channel>();
  std::string sink(1U << 20U, '\0');
  open_reader(*in, input);
  open_writer(*out, sink);
  out->is_terminal = on_terminal;
  keystream_generator generator{numbered_key(42)};
  const outcome end = run_dialogue(*in, *out, generator);
  return {transcript::masked(flushed_text(*out)), end.end};
}

void expect_transcript(const transcript::row& row) {
  const conversation held = converse(row.input);
  EXPECT_EQ(held.text, row.expected) << row.name;
  EXPECT_EQ(held.end, run_end::succeeded) << row.name;
}

TEST(Dialogue, HoldsEveryTranscript) {
  for (const transcript::row& row : transcript::rows()) {
    expect_transcript(row);
  }
}

TEST(Dialogue, AnswersEveryNumberForm) {
  for (const transcript::number_form& form : transcript::number_forms()) {
    expect_transcript(transcript::answered(form));
  }
}

// On a terminal the user's line end has not moved the cursor when input
// ends, so the refusal starts on a line of its own.
TEST(Dialogue, OnATerminalEndOfInputAtReentryEndsThePromptLine) {
  EXPECT_EQ(converse("5\n", true).text,
            transcript::join({transcript::length_prompt, transcript::too_few,
                              transcript::ended, transcript::numbers_only,
                              transcript::ended}));
}

TEST(Dialogue, StopsAtTheFirstFailedWrite) {
  auto in = std::make_unique<line_reader>();
  auto out = std::make_unique<output_channel>();
  open_reader(*in, "12\ny\n12\nn\n");
  open_writer(*out, std::span<char>{});
  out->failed = true;  // as after a write error on a full disk
  keystream_generator generator{numbered_key(5)};
  const outcome end = run_dialogue(*in, *out, generator);
  EXPECT_EQ(end.end, run_end::failed);
  EXPECT_EQ(end.cause.what,
            "cannot write to standard output: no bytes written");
}

}  // namespace
}  // namespace passmint
