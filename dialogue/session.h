// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_SESSION_H_
#define PASSMINT_DIALOGUE_SESSION_H_

namespace passmint {

// How a console session ended.
enum class session_end {
  declined,        // the user asked for no more passwords
  input_ended,     // standard input ended
  interrupted,     // the user pressed Ctrl-C where the dialogue cannot go on
  input_failed,    // standard input could not be read (reported)
  output_failed,   // standard output could not be written (reported)
  no_entropy,      // the generator could not be seeded (reported)
  console_failed,  // the standard streams could not be prepared (reported)
};

// Runs the dialogue on standard input and output with the run-wide
// generator, then wipes every buffer that held a password. Failures are
// reported on standard error before it returns.
session_end run_console_session();

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_SESSION_H_
