// SPDX-License-Identifier: ISC
// passmint's entry: readies the process, keys the generator, holds the
// dialogue on the standard streams and turns how it ended into the exit
// status. Every failure is reported here, once, on standard error.

#include <optional>

#include "composition/keystream_generator.h"
#include "dialogue/dialogue.h"
#include "system/system.h"
#include "text/buffered_io.h"

namespace passmint {
namespace {

// Each channel holds a 32 KiB buffer: in static storage rather than on the
// stack, so the program runs within a small stack limit.
constinit line_reader in;
constinit output_channel out;
constinit std::optional<keystream_generator> generator;

void report_write_failure() {
  report_failure(out.error != 0
                     ? "cannot write to standard output"
                     : "cannot write to standard output: no bytes written",
                 out.error);
}

exit_status run() {
  if (!prepare_process()) {
    return exit_failure;
  }
  system_error error = 0;
  if (!seed_generator(generator, error)) {
    report_failure(error != 0 ? entropy_failure : "cannot start libsodium",
                   error);
    return exit_failure;
  }
  open_reader(in, standard_input);
  open_writer(out, standard_output);
  const exit_status status = run_dialogue(in, out, *generator);
  flush(out);
  generator.reset();

  // A failed write is reported first: a read error that may follow it is
  // only its consequence.
  if (out.failed) {
    report_write_failure();
    return exit_failure;
  }
  if (status == exit_failure) {
    report_failure("cannot read standard input", in.error);
  }
  return status;
}

}  // namespace
}  // namespace passmint

// passmint takes no arguments and reads no environment: it only talks on
// standard input and output.
int main() {
  const passmint::exit_status status = passmint::run();
  if (status == passmint::exit_interrupted) {
    passmint::end_as_interrupted();
  }
  return status;
}
