// SPDX-License-Identifier: ISC
#include "dialogue/session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "composition/keystream_generator.h"
#include "dialogue/console_io.h"
#include "dialogue/dialogue.h"
#include "dialogue/exit_status.h"

namespace passmint {
namespace {

void note_interrupt(int /*signal*/) { interrupt_pending = 1; }

// Routes SIGINT to the waits for input: blocked everywhere else, and caught
// without restarting while a read waits, so Ctrl-C ends that wait. A SIGINT
// that the parent left ignored (a background job) stays ignored.
void catch_interrupts(sigset_t& wait_mask) {
  sigset_t interrupt_only;
  sigemptyset(&interrupt_only);
  sigaddset(&interrupt_only, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt_only, &wait_mask);
  sigdelset(&wait_mask, SIGINT);

  struct sigaction previous {};
  sigaction(SIGINT, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction catcher {};
  catcher.sa_handler = note_interrupt;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;
  sigaction(SIGINT, &catcher, nullptr);
}

session_end session_end_for(dialogue_end end) {
  switch (end) {
    case dialogue_end::declined:
      return session_end::declined;
    case dialogue_end::input_ended:
      return session_end::input_ended;
    case dialogue_end::interrupted:
      return session_end::interrupted;
    case dialogue_end::output_failed:
      break;
  }
  return session_end::output_failed;
}

}  // namespace

session_end run_console_session() {
  // A closed pipe on standard output becomes a write error to report, not
  // a silent death by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  if (!seed_run_generator()) {
    std::fputs("passmint: cannot seed the random generator\n", stderr);
    return session_end::no_entropy;
  }
  sigset_t wait_mask;
  catch_interrupts(wait_mask);

  line_reader in;
  output_channel out;
  open_reader(in, STDIN_FILENO, &wait_mask);
  out.fd = STDOUT_FILENO;
  out.is_terminal = isatty(STDOUT_FILENO) != 0;

  const dialogue_end end = run_dialogue(in, out, run_generator());
  flush(out);
  forget_run_generator();

  if (end == dialogue_end::output_failed || out.failed) {
    std::fprintf(stderr, "passmint: cannot write to standard output: %s\n",
                 std::strerror(out.error));
    return session_end::output_failed;
  }
  return session_end_for(end);
}

void end_as_interrupted() {
  signal(SIGINT, SIG_DFL);
  sigset_t interrupt_only;
  sigemptyset(&interrupt_only);
  sigaddset(&interrupt_only, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt_only, nullptr);
  raise(SIGINT);
  std::_Exit(exit_interrupted);
}

}  // namespace passmint
