// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SYSTEM_OUTCOME_H_
#define PASSMINT_SYSTEM_OUTCOME_H_

// How a run ends, and why: the values every layer from the seam up passes
// its failures up in, for main to report once and turn into the end of the
// process. Here, below every layer that makes them, rather than in the
// seam's own header: they are facts of the whole program, not calls to the
// operating system.

#include <cstdint>
#include <string_view>

namespace passmint {

// The exit statuses a run can end with. An interrupted run ends by the
// interrupt itself (SIGINT, or Windows' Ctrl-C status), through
// end_as_interrupted(); exit_interrupted is what a shell shows for it.
enum exit_status : int {
  exit_success = 0,
  exit_failure = 1,  // the system failed the run
  exit_usage = 2,    // the command line made no sense
  exit_interrupted = 130,
};

// An operating-system error: errno, or GetLastError() on Windows.
using system_error = unsigned long;

// Something the run could not do: `what` says what, `error` why, or 0 when
// the system gave no reason. Failures are passed up as values and reported
// once, by main, after the part that failed has returned: so `what` must
// outlive that part, as a string literal does, or text in static storage
// (main's command_request holds a usage error's), never a buffer on the
// stack of the function that fails.
struct failure {
  std::string_view what;  // empty: nothing failed
  system_error error = 0;
};

// Whether `cause` says that something failed.
inline bool failed(const failure& cause) { return !cause.what.empty(); }

// How a run ends. The part that ran (the dialogue, the command, or main
// before either starts) decides; main turns it into the end of the process.
enum class run_end : std::uint8_t {
  succeeded,
  failed,       // the system failed the run; `cause` says how
  usage_error,  // the command line made no sense; `cause` says how
  interrupted,  // the user interrupted a wait for input
  reader_gone,  // a command's reader stopped early (a pipe into head)
};

struct outcome {
  run_end end = run_end::succeeded;
  failure cause{};
};

}  // namespace passmint

#endif  // PASSMINT_SYSTEM_OUTCOME_H_
