// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_EXIT_STATUS_H_
#define PASSMINT_DIALOGUE_EXIT_STATUS_H_

namespace passmint {

// The statuses passmint ends with. An interrupted run ends by SIGINT itself,
// which a shell reports as 128 + 2; exit_interrupted is the fallback status
// should the signal fail to end the process.
enum exit_status : int {
  exit_success = 0,
  exit_failure = 1,
  exit_interrupted = 130,
};

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_EXIT_STATUS_H_
