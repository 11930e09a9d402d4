// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_STRENGTH_H_
#define PASSMINT_COMPOSITION_STRENGTH_H_

#include <cstddef>
#include <cstdint>

#include "composition/classes.h"
#include "composition/length_table.h"

namespace passmint {

// log2 of how many different passwords of length n in [min_length,
// max_length] compose_password can make from `pools`, which hold enough
// characters for n, with a letter first or with any character first. Every
// one of them is equally likely, so this is also the password's strength in
// bits.
double password_bits(int n, const character_pools& pools = make_pools(),
                     bool letter_first = false);

// log2 of how many different passphrases compose_passphrase can make of
// `words` words in [min_words, max_words] from a list of `list_size`
// words, at least `words` of them, with a digit or without: the ordered
// choices of distinct words, times ten digits and `words` places for the
// digit. Capitals and the separator change no count. Every passphrase is
// equally likely, so this too is a strength in bits.
double passphrase_bits(int words, bool with_digit, std::uint32_t list_size);

// log2 of how many different passphrases compose_passphrase can make by
// `table` (of at most some number of characters), with a digit or without:
// the sequences of words that fit, exactly, times ten digits and the
// places for the digit, which fit as well as the passphrase without it.
// Every one of them is equally likely, so this too is a strength in bits.
double fitting_passphrase_bits(const length_table& table, bool with_digit);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_STRENGTH_H_
