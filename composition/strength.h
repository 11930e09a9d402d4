// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_STRENGTH_H_
#define PASSMINT_COMPOSITION_STRENGTH_H_

#include <string>

namespace passmint {

// log2 of how many different passwords of length n in [min_length,
// max_length] compose_password can make. Every one of them is equally
// likely, so this is also the password's strength in bits.
double password_bits(int n);

// The strength of every length from min_length to max_length as a Markdown
// table (class counts and bits), as it stands in the README.
std::string strength_table();

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_STRENGTH_H_
