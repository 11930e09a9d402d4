// SPDX-License-Identifier: ISC
#include "dialogue/session.h"

#include "composition/keystream_generator.h"
#include "system/system.h"
#include "text/buffered_io.h"
#include "dialogue/dialogue.h"

namespace passmint {
namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;

// Each holds a 32 KiB buffer: in static storage rather than on the stack,
// so the program runs within a small stack limit.
constinit line_reader console_in;
constinit output_channel console_out;

session_end session_end_for(dialogue_end end) {
  switch (end) {
    case dialogue_end::declined:
      return session_end::declined;
    case dialogue_end::input_ended:
      return session_end::input_ended;
    case dialogue_end::interrupted:
      return session_end::interrupted;
    case dialogue_end::input_failed:
      return session_end::input_failed;
    case dialogue_end::output_failed:
      break;
  }
  return session_end::output_failed;
}

}  // namespace

session_end run_console_session() {
  if (!prepare_console()) {
    return session_end::console_failed;
  }
  entropy_error entropy_error_found = 0;
  if (!seed_run_generator(entropy_error_found)) {
    if (entropy_error_found == 0) {
      report_failure("cannot start libsodium", 0);
    } else {
      report_failure(entropy_failure, entropy_error_found);
    }
    return session_end::no_entropy;
  }

  line_reader& in = console_in;
  output_channel& out = console_out;
  open_reader(in, standard_input);
  out.fd = standard_output;
  out.line_end = console_line_end();
  out.is_terminal = output_is_terminal();

  const dialogue_end end = run_dialogue(in, out, run_generator());
  flush(out);
  forget_run_generator();

  // A failed write is reported first: the read error that may follow it
  // is only its consequence.
  if (end == dialogue_end::output_failed || out.failed) {
    report_failure(out.error != 0
                       ? "cannot write to standard output"
                       : "cannot write to standard output: no bytes written",
                   out.error);
    return session_end::output_failed;
  }
  if (end == dialogue_end::input_failed) {
    report_failure("cannot read standard input", in.error);
  }
  return session_end_for(end);
}

}  // namespace passmint
