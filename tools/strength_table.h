// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TOOLS_STRENGTH_TABLE_H_
#define PASSMINT_TOOLS_STRENGTH_TABLE_H_

#include <string>

namespace passmint {

// The strength of every length from min_length to max_length (class counts,
// and bits from all pools, with -B and with --letter-first) as the table of
// the manual page, in tbl(1)'s terms. For the
// table's tool and test only: the program itself uses no std::string.
std::string strength_table();

// The strength of passphrases of min_words to ten words, without and with
// --with-digit, as the manual page's table of the PASSPHRASES section.
std::string passphrase_strength_table();

// The strength of passwords of --no-symbols and --pin at some of their
// lengths, as the manual page's second table of the STRENGTH section.
std::string rule_strength_table();

}  // namespace passmint

#endif  // PASSMINT_TOOLS_STRENGTH_TABLE_H_
