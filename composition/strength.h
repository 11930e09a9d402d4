// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_STRENGTH_H_
#define PASSMINT_COMPOSITION_STRENGTH_H_

#include <cstddef>

#include "composition/classes.h"

namespace passmint {

// log2 of how many different passwords of length n in [min_length,
// max_length] compose_password can make from `pools`, which hold enough
// characters for n, with a letter first or with any character first. Every
// one of them is equally likely, so this is also the password's strength in
// bits.
double password_bits(int n, const character_pools& pools = make_pools(),
                     bool letter_first = false);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_STRENGTH_H_
