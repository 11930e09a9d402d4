// SPDX-License-Identifier: ISC
// passmint's entry: readies the process, reads the command line, keys the
// generator, runs the dialogue or the command on the standard streams and
// turns how it ended into the exit status. Every failure is reported here,
// once, on standard error.

#include <optional>

#include "clipboard/clipboard.h"
#include "command/command.h"
#include "command/command_line.h"
#include "composition/keystream_generator.h"
#include "dialogue/dialogue.h"
#include "system/system.h"
#include "text/buffered_io.h"

namespace passmint {
namespace {

// What holds secrets for the whole run: the generator's state, and the
// output buffer that passwords pass through. In pages of their own, which
// the system keeps out of swap and out of core dumps.
struct alignas(page_size) secret_pages {
  std::optional<keystream_generator> generator;
  output_channel out;
};

// In static storage rather than on the stack (each channel holds a 32 KiB
// buffer), so the program runs within a small stack limit.
constinit secret_pages secrets;
constinit line_reader in;
std::optional<keystream_generator>& generator = secrets.generator;
output_channel& out = secrets.out;

void report_usage_error(const command_request& request) {
  report_failure({request.problem.data(), request.problem_length}, 0);
  system_error ignored = 0;
  for (const std::string_view part : {usage_hint, console_line_end()}) {
    write_output(standard_error, part.data(), part.size(), ignored);
  }
}

// Keys the generator from the system, or says why it cannot.
bool seed() {
  system_error error = 0;
  if (!seed_generator(generator, error)) {
    report_failure(error != 0 ? entropy_failure : "cannot start libsodium",
                   error);
    return false;
  }
  return true;
}

// Runs what the command line asks for once it is known to make sense.
exit_status perform(const command_request& request) {
  switch (request.action) {
    case command_action::help:
      write_help(out);
      return exit_success;
    case command_action::version:
      write_version(out);
      return exit_success;
    case command_action::passwords:
      if (!seed()) {
        return exit_failure;
      }
      if (request.verbose) {
        report_strength(request);
      }
      return write_passwords(request, out, *generator);
    case command_action::dialogue:
      if (!route_interrupts_to_reads() || !seed()) {
        return exit_failure;
      }
      open_reader(in, standard_input);
      return run_dialogue(in, out, *generator);
    case command_action::usage_error:
      break;
  }
  return exit_usage;
}

exit_status run(int argc, char** argv) {
  std::span<const char* const> arguments;
  if (!prepare_process() || !program_arguments(argc, argv, arguments)) {
    return exit_failure;
  }
  // The process that --copy leaves behind to clear the clipboard.
  if (is_clipboard_helper(arguments)) {
    return run_clipboard_helper(arguments);
  }
  keep_secret(&secrets, sizeof secrets);
  const command_request request = parse_command_line(arguments);
  if (request.action == command_action::usage_error) {
    report_usage_error(request);
    return exit_usage;
  }
  open_writer(out, standard_output);
  const exit_status status = perform(request);
  flush(out);
  generator.reset();

  // A failed write is reported first: a read error that may follow it is
  // only its consequence. A command's reader that stops early (a pipe into
  // head) is the reader's choice, not a fault.
  if (out.failed) {
    if (request.action != command_action::dialogue &&
        reader_has_gone(out.error)) {
      end_as_reader_gone();
    }
    report_failure(out.error != 0
                       ? "cannot write to standard output"
                       : "cannot write to standard output: no bytes written",
                   out.error);
    return exit_failure;
  }
  // A read that failed ends the run as a failure even where the dialogue
  // went on, refusing it like a non-number at the re-entry prompt.
  if (in.failed) {
    report_failure("cannot read standard input", in.error);
    return exit_failure;
  }
  return status;
}

}  // namespace
}  // namespace passmint

int main(int argc, char** argv) {
  const passmint::exit_status status = passmint::run(argc, argv);
  if (status == passmint::exit_interrupted) {
    passmint::end_as_interrupted();
  }
  return status;
}
