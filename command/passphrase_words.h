// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_PASSPHRASE_WORDS_H_
#define PASSMINT_COMMAND_PASSPHRASE_WORDS_H_

#include "command/command_line.h"
#include "system/outcome.h"

namespace passmint {

// Readies request.passphrase, of a request for passphrases, for drawing:
// reads the list that request.word_list_file names, if it names one, and
// makes the table that passphrases of at most request.max_length characters
// are drawn by, if it asks for them; both stay in static storage for the
// run. Writes the reader's note about words left out, if any, on standard
// error. Ends as failed when the file cannot be read, and as a usage error,
// its words in `request`, when the list cannot make sound passphrases, none
// of them fits, or the table would be too large.
outcome ready_passphrases(command_request& request);

}  // namespace passmint

#endif  // PASSMINT_COMMAND_PASSPHRASE_WORDS_H_
