// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_STRENGTH_TABLE_H_
#define PASSMINT_COMPOSITION_STRENGTH_TABLE_H_

#include <string>

namespace passmint {

// The strength of every length from min_length to max_length (class counts,
// and bits from all pools, with -B and with --letter-first) as the table of
// the manual page, in tbl(1)'s terms. For the
// table's tool and test only: the program itself uses no std::string.
std::string strength_table();

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_STRENGTH_TABLE_H_
