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

// What holds secrets for the whole run, each in pages of its own: the
// generator's state, which would tell every password still to come, and
// the output buffer that passwords pass through. place_secret() puts each
// in secret memory, or keeps these fallbacks out of swap and core dumps.
// The output buffer goes there for a stream of passwords, which fills it
// with many of them before it writes them out.
struct alignas(page_size) generator_pages {
  std::optional<keystream_generator> generator;
};
struct alignas(page_size) output_pages {
  output_channel out;
};

// In static storage rather than on the stack (each channel holds a 32 KiB
// buffer), so the program runs within a small stack limit. The request
// holds the text of a usage error until it is reported.
constinit generator_pages generator_fallback;
constinit output_pages output_fallback;
constinit line_reader in;
constinit command_request request;

// Where the output buffer of the run that `request` asks for lives. One
// password, or the dialogue's, which writes each password out as it shows
// it, is in the buffer no longer than on the stack where it was composed:
// the buffer's nine pages of secret memory, a quarter of a millisecond of
// faults at start, are not spent on it then.
output_channel& output_for(const command_request& asked) {
  if (asked.action == command_action::passwords && asked.count > 1) {
    return place_secret(output_fallback).out;
  }
  keep_secret(&output_fallback, sizeof output_fallback);
  return output_fallback.out;
}

// Runs what the command line asks for once it is known to make sense.
outcome perform(std::optional<keystream_generator>& generator,
                output_channel& out) {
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
  std::span<const char* const> arguments;
  if (const failure cause = program_arguments(argc, argv, arguments);
      failed(cause)) {
    return {run_end::failed, cause};
  }
  // The process that --copy leaves behind to clear the clipboard, which
  // keeps its own secrets.
  if (is_clipboard_helper(arguments)) {
    return run_clipboard_helper(arguments);
  }
  // The generator first, then the output buffer, then the stack: where
  // locked memory is scarce, what would tell every password still to come
  // has the first claim on it.
  std::optional<keystream_generator>& generator =
      place_secret(generator_fallback).generator;
  request = parse_command_line(arguments);
  if (const std::string_view problem = problem_of(request); !problem.empty()) {
    return {run_end::usage_error, {problem}};
  }
  output_channel& out = output_for(request);
  lock_stack_window();
  open_writer(out, standard_output);
  const outcome result = perform(generator, out);
  generator.reset();
  return result;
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
  return passmint::end_process(passmint::run(argc, argv));
}
