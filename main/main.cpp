// SPDX-License-Identifier: ISC
// passmint's entry: readies the process, reads the command line, keys the
// generator, runs the dialogue or the command on the standard streams and
// turns how the run ended into the end of the process. Every failure is
// reported here, once, on standard error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "clipboard/clipboard.h"
#include "command/command.h"
#include "command/command_line.h"
#include "command/fitted_rules.h"
#include "command/passphrase_words.h"
#include "composition/keystream_generator.h"
#include "composition/passphrase.h"
#include "dialogue/dialogue.h"
#include "io/buffered_io.h"
#include "system/secret_memory.h"
#include "system/system.h"

namespace passmint {
namespace {

// What holds secrets for the whole run: the generator's state, which would
// tell every password still to come, and the output buffer that passwords
// pass through. place_secret() puts them in secret memory, or keeps these
// fallbacks out of swap and core dumps. The generator's page has room to
// spare for the output of a run that writes little (a password, a few, the
// dialogue's, which writes each password out as it shows it): such a run
// places one page. A longer stream places pages of its own for its buffer,
// as many as its passwords fill, up to a whole buffer.
struct alignas(page_size) generator_page {
  std::optional<keystream_generator> generator;
  std::array<char, page_size - sizeof(std::optional<keystream_generator>)>
      output;
};
static_assert(sizeof(generator_page) == page_size);
// The generator's page holds the line of any passphrase, with room for its
// last word's move, and so does any number of whole pages.
static_assert(max_passphrase_length + word_read_width + 2 <=
              sizeof(generator_page::output));
struct alignas(page_size) stream_pages {
  std::array<char, console_buffer_size> output;
};

// In static storage rather than on the stack (the line reader holds a
// 32 KiB buffer), so the program runs within a small stack limit. The
// channel's own buffer is never used: its text waits in one of the above.
// The request holds the text of a usage error until it is reported.
constinit secret_fallback<generator_page> generator_fallback{};
constinit secret_fallback<stream_pages> stream_fallback{};
constinit output_channel out;
constinit line_reader in;
constinit command_request request;
// What passwords fitted to rules are drawn by: no secret, and most of it a
// table of counts, so plain static storage, untouched by a run without
// rules; what drawing changes lives on the locked stack while it draws.
constinit fitted_rules fitted{};

// The output buffer of the run that `asked` asks for: the generator page's
// room to spare, or the pages of secret memory that the lines of a longer
// stream fill, a whole buffer at most.
std::span<char> output_buffer_for(const command_request& asked,
                                  generator_page& page) {
  const bool streams = (asked.action == command_action::passwords ||
                        asked.action == command_action::passphrases) &&
                       asked.copy_seconds == 0;
  // A passphrase's line: its longest with the list its words come from,
  // and what its last word's move may write past it.
  const std::size_t line =
      (asked.action == command_action::passphrases
           ? longest_passphrase(asked.passphrase) + word_read_width
           : static_cast<std::size_t>(password_length(asked, fitted))) +
      console_line_end().size();
  const std::uint64_t lines =
      asked.count < console_buffer_size ? asked.count : console_buffer_size;
  if (!streams || lines * line <= page.output.size()) {
    return page.output;
  }
  const std::uint64_t filled =
      lines * line < console_buffer_size ? lines * line : console_buffer_size;
  const std::size_t size = (filled + page_size - 1) / page_size * page_size;
  return place_secret(stream_fallback.bytes, size);
}

// Runs what the command line asks for once it is known to make sense.
outcome perform(std::optional<keystream_generator>& generator) {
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
        report_strength(request, fitted);
      }
      if (request.copy_seconds != 0) {
        return copy_secret(request, fitted, *generator);
      }
      return request.action == command_action::passwords
                 ? write_passwords(request, fitted, out, *generator)
                 : write_passphrases(request, out, *generator);
    case command_action::dialogue:
      if (const failure cause = route_interrupts_to_reads(); failed(cause)) {
        return {run_end::failed, cause};
      }
      if (const failure cause = seed_generator(generator); failed(cause)) {
        return {run_end::failed, cause};
      }
      open_reader(in, standard_input);
      // Only the dialogue asks: its prompts leave the cursor on their line.
      out.is_terminal = is_terminal(standard_output);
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
  generator_page& secrets = place_secret(generator_fallback);
  std::optional<keystream_generator>& generator = secrets.generator;
  request = parse_command_line(arguments);
  if (const std::string_view problem = problem_of(request); !problem.empty()) {
    return {run_end::usage_error, {problem}};
  }
  // Before the output buffer is placed: a site's rules decide the length
  // of its lines, a word list's the length of a passphrase's.
  if (const failure cause = fit_rules(request, fitted); failed(cause)) {
    return {run_end::failed, cause};
  }
  if (request.action == command_action::passphrases) {
    if (const outcome readied = ready_passphrases(request);
        readied.end != run_end::succeeded) {
      return readied;
    }
  }
  open_writer(out, standard_output, output_buffer_for(request, secrets));
  lock_stack_window();
  const outcome result = perform(generator);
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

// Ends without the C library's exit handlers: by then everything is
// written and every secret wiped, and they would only fault in pages that
// the run never touched (the first page of static storage, the handlers'
// own), a cost at every start.
int main(int argc, char** argv) {
  std::_Exit(passmint::end_process(passmint::run(argc, argv)));
}
