// SPDX-License-Identifier: ISC
// passmint's entry: readies the process, reads the command line, keys the
// generator, runs the dialogue or the command on the standard streams and
// turns how the run ended into the end of the process. Every failure is
// reported here, once, on standard error.

#include <optional>

#include "clipboard/clipboard.h"
#include "command/command.h"
#include "command/command_line.h"
#include "composition/keystream_generator.h"
#include "dialogue/dialogue.h"
#include "io/buffered_io.h"
#include "system/secret_memory.h"
#include "system/system.h"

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
// buffer), so the program runs within a small stack limit. The request
// holds the text of a usage error until it is reported.
constinit secret_pages secrets;
constinit line_reader in;
constinit command_request request;
std::optional<keystream_generator>& generator = secrets.generator;
output_channel& out = secrets.out;

bool failed(const failure& cause) { return !cause.what.empty(); }

// Runs what the command line asks for once it is known to make sense.
outcome perform() {
  switch (request.action) {
    case command_action::help:
      return write_help(out);
    case command_action::version:
      return write_version(out);
    case command_action::passwords:
    case command_action::passphrases:
      if (const failure cause = seed_generator(generator); failed(cause)) {
        return {run_end::failed, cause};
      }
      if (request.verbose) {
        report_strength(request);
      }
      if (request.copy_seconds != 0) {
        return copy_secret(request, *generator);
      }
      return request.action == command_action::passwords
                 ? write_passwords(request, out, *generator)
                 : write_passphrases(request, out, *generator);
    case command_action::dialogue:
      if (const failure cause = route_interrupts_to_reads(); failed(cause)) {
        return {run_end::failed, cause};
      }
      if (const failure cause = seed_generator(generator); failed(cause)) {
        return {run_end::failed, cause};
      }
      open_reader(in, standard_input);
      return run_dialogue(in, out, *generator);
  }
  return {};
}

outcome run(int argc, char** argv) {
  if (const failure cause = prepare_process(); failed(cause)) {
    return {run_end::failed, cause};
  }
  // The generator's pages first, then the stack: where locked memory is
  // scarce, what holds the generator's state for the whole run goes first.
  keep_secret(&secrets, sizeof secrets);
  lock_stack_window();
  std::span<const char* const> arguments;
  if (const failure cause = program_arguments(argc, argv, arguments);
      failed(cause)) {
    return {run_end::failed, cause};
  }
  // The process that --copy leaves behind to clear the clipboard.
  if (is_clipboard_helper(arguments)) {
    return run_clipboard_helper(arguments);
  }
  request = parse_command_line(arguments);
  if (const std::string_view problem = problem_of(request); !problem.empty()) {
    return {run_end::usage_error, {problem}};
  }
  open_writer(out, standard_output);
  return perform();
}

// Reports how the run ended, and ends the process accordingly.
int end_process(const outcome& result) {
  switch (result.end) {
    case run_end::succeeded:
      return exit_success;
    case run_end::failed:
      report_failure(result.cause);
      return exit_failure;
    case run_end::usage_error: {
      report_failure(result.cause);
      system_error ignored = 0;
      for (const std::string_view part : {usage_hint, console_line_end()}) {
        write_output(standard_error, part.data(), part.size(), ignored);
      }
      return exit_usage;
    }
    case run_end::interrupted:
      end_as_interrupted();
    case run_end::reader_gone:
      end_as_reader_gone(result.cause);
  }
  return exit_failure;
}

}  // namespace
}  // namespace passmint

int main(int argc, char** argv) {
  const passmint::outcome result = passmint::run(argc, argv);
  passmint::generator.reset();
  return passmint::end_process(result);
}
