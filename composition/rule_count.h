// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_RULE_COUNT_H_
#define PASSMINT_COMPOSITION_RULE_COUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "composition/rule.h"
#include "composition/wide_count.h"

namespace passmint {

// The most required sets passwords are fitted to, leaving aside a set that
// holds another (a password that hits the smaller hits it too): counting
// and drawing take up to 2^8 steps for them.
inline constexpr std::size_t most_requirements = 8;

// What counting and drawing work from: a rule's pool, the required sets
// that matter, whether a letter comes first, and the sequence limit.
struct rule_shape {
  char_set pool;
  std::array<char_set, most_requirements> required{};
  std::size_t required_count = 0;
  bool letter_first = false;
  std::uint32_t max_sequential = 0;  // 0: none
};

// The shape of `rule` into `shape`, or a problem when more than
// most_requirements of its required sets matter.
rule_problem shape_of(const parsed_rule& rule, rule_shape& shape);

// The number of strings of n distinct characters of `characters`, with a
// letter first if asked, with no run longer than `max_sequential` (0: any)
// of characters that step up or down by one within a-z, A-Z or 0-9.
wide_count count_strings(const char_set& characters, bool letter_first,
                         std::uint32_t max_sequential, int n);

// The number of passwords of n distinct characters that fit `shape`: those
// strings of its pool that hit every required set.
wide_count count_fitting(const rule_shape& shape, int n);

// C(a, b), the ways to choose b of a things, for a up to 94 (C(94, 47) is
// below 2^92); 0 for b above a.
uint128 binomial(std::size_t a, std::size_t b);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_RULE_COUNT_H_
