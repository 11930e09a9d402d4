// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_COMMAND_H_
#define PASSMINT_COMMAND_COMMAND_H_

#include "command/command_line.h"
#include "command/fitted_rules.h"
#include "composition/keystream_generator.h"
#include "io/buffered_io.h"
#include "system/outcome.h"

namespace passmint {

// Writes request.count passwords of request.length characters, one per
// line, their punctuation from request.symbols, or fitted to `fitted` where
// fit_rules readied it for the request, drawn with `generator`: a stream in
// constant memory however many there are. Ends at the first failed write:
// as reader_gone when the reader of a pipe has gone, as failed otherwise.
outcome write_passwords(const command_request& request,
                        const fitted_rules& fitted, output_channel& out,
                        keystream_generator& generator);

// Writes request.count passphrases of request.passphrase, one per line,
// drawn with `generator`, as write_passwords writes passwords.
outcome write_passphrases(const command_request& request, output_channel& out,
                          keystream_generator& generator);

// Puts one password or passphrase, drawn as write_passwords or
// write_passphrases draws them, on the clipboard for request.copy_seconds,
// and says so on standard error: "a password of 16 characters is on the
// clipboard, cleared in 45 seconds", or "a passphrase of 6 words ...".
// Nothing of it is written anywhere. Ends as failed, with the cause, when
// the clipboard cannot be had.
outcome copy_secret(const command_request& request, const fitted_rules& fitted,
                    keystream_generator& generator);

// Writes "16 characters: 95.4 bits" or "6 words: 77.5 bits", the strength
// of each password or passphrase the request makes, as a line on standard
// error; for passwords fitted to rules, what they fit too: "20 characters,
// rules of bankofamerica.com: 117.3 bits", "6 digits: 19.9 bits". A failure
// to write it is not reported: it would go to the same place.
void report_strength(const command_request& request,
                     const fitted_rules& fitted);

// The usage text of --help.
outcome write_help(output_channel& out);

// passmint's version and those of the libraries and Unicode data it uses.
outcome write_version(output_channel& out);

}  // namespace passmint

#endif  // PASSMINT_COMMAND_COMMAND_H_
