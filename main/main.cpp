// SPDX-License-Identifier: ISC
#include "system/system.h"
#include "dialogue/exit_status.h"
#include "dialogue/session.h"

// passmint takes no arguments and reads no environment: it only talks on
// standard input and output.
int main() {
  using passmint::session_end;
  switch (passmint::run_console_session()) {
    case session_end::declined:
    case session_end::input_ended:
      return passmint::exit_success;
    case session_end::interrupted:
      passmint::end_as_interrupted();
    case session_end::input_failed:
    case session_end::output_failed:
    case session_end::no_entropy:
    case session_end::console_failed:
      break;
  }
  return passmint::exit_failure;
}
