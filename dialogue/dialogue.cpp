// SPDX-License-Identifier: ISC
#include "dialogue/dialogue.h"

#include "composition/password.h"
#include "dialogue/answer.h"
#include "system/secret_memory.h"
#include "text/number.h"

namespace passmint {
namespace {

// Composes a password and queues its lines: an empty line, the password
// line and another empty line.
PASSMINT_CLEARS_REGISTERS void show_password(output_channel& out, int n,
                                             keystream_generator& generator) {
  const password_text password = compose_password(n, generator);
  end_line(out);
  write_text(out, password_label);
  write_text(out, " ");
  write_line(out, password.view());
  end_line(out);
}

// How the dialogue ends after its last read, which brought `last`.
outcome end_dialogue(line_reader& in, output_channel& out, read_status last) {
  flush(out);
  if (out.failed) {
    return {run_end::failed, write_failure(out)};
  }
  if (in.failed) {
    return {run_end::failed, read_failure(in)};
  }
  return {last == read_status::interrupted ? run_end::interrupted
                                           : run_end::succeeded,
          {}};
}

}  // namespace

length_answer ask_length(line_reader& in, output_channel& out) {
  std::string_view prompt = length_prompt;
  for (;;) {
    write_text(out, prompt);
    number_reader answer;
    const read_status status = read_line(
        in, out,
        [&answer](std::string_view bytes) { read_more(answer, bytes); });
    if (out.failed) {
      return {0, status};
    }
    if (status != read_status::line) {
      if (prompt == reentry_prompt) {
        // Input that ends, is interrupted or cannot be read after a refused
        // number is refused like a non-number, and the user is asked once
        // more; should the next read fail too, the run ends there. On a
        // terminal the cursor still sits after the prompt.
        if (out.is_terminal) {
          end_line(out);
        }
        write_line(out, not_a_number_refusal);
        prompt = after_not_a_number_prompt;
        continue;
      }
      // Leave the shell's prompt on a line of its own.
      end_line(out);
      return {0, status};
    }
    const length_verdict verdict = classify_length(number_so_far(answer));
    switch (verdict.kind) {
      case answer_kind::not_a_number:
        write_line(out, not_a_number_refusal);
        prompt = after_not_a_number_prompt;
        break;
      case answer_kind::below_minimum:
        write_line(out, below_minimum_refusal);
        prompt = reentry_prompt;
        break;
      case answer_kind::above_maximum:
        write_line(out, above_maximum_refusal);
        prompt = reentry_prompt;
        break;
      case answer_kind::accepted:
        return {verdict.length};
    }
  }
}

outcome run_dialogue(line_reader& in, output_channel& out,
                     keystream_generator& generator) {
  for (;;) {
    const length_answer length = ask_length(in, out);
    if (length.length == 0) {
      return end_dialogue(in, out, length.last);
    }
    show_password(out, length.length, generator);
    write_text(out, repeat_question);
    repeat_classifier answer;
    const read_status status = read_line(
        in, out,
        [&answer](std::string_view bytes) { classify_more(answer, bytes); });
    if (out.failed) {
      return end_dialogue(in, out, status);
    }
    if (status != read_status::line) {
      end_line(out);
      return end_dialogue(in, out, status);
    }
    if (declines(answer)) {
      write_line(out, farewell);
      return end_dialogue(in, out, status);
    }
  }
}

}  // namespace passmint
