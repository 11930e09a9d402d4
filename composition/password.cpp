// SPDX-License-Identifier: ISC
#include "composition/password.h"

#include "system/secret_memory.h"

namespace passmint {

password_pools::password_pools(int n, const password_rules& rules)
    : length(static_cast<std::uint32_t>(n)),
      characters(rules.pools.characters),
      rest_of_pool{},
      left_in_pool{},
      places{},
      batch_count(0),
      batches{} {
  const class_counts counts = class_counts_for(n);
  const auto letters = static_cast<std::size_t>(counts.lowercase) +
                       static_cast<std::size_t>(counts.uppercase);
  std::size_t placed = 0;
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto each = static_cast<character_class>(c);
    const std::size_t first = rules.pools.starts[c];
    const std::size_t size = pool_of(rules.pools, each).size();
    const auto taken = static_cast<std::size_t>(taken_from(counts, each));
    for (std::size_t i = 0; i < taken; ++i) {
      rest_of_pool[placed] = static_cast<std::uint8_t>(first + i);
      left_in_pool[placed] = static_cast<std::uint8_t>(size - i);
      ++placed;
    }
  }
  // Characters go into a batch while its product stays within 1/16 of the
  // words' range, so that fewer than one word in 16 is drawn again.
  constexpr std::uint64_t fullest_product = (std::uint64_t{1} << 32U) / 16U;
  std::uint64_t product = 1;
  for (std::size_t k = 0; k < length; ++k) {
    places[k] = static_cast<std::uint8_t>(
        rules.letter_first && k >= letters ? k : k + 1);
    const std::uint64_t bounds = std::uint64_t{left_in_pool[k]} * places[k];
    if (product * bounds > fullest_product) {
      batches[batch_count++].indices = batch_of<32>(product);
      product = 1;
    }
    product *= bounds;
    ++batches[batch_count].characters;
  }
  batches[batch_count++].indices = batch_of<32>(product);
}

password_pools::~password_pools() {
  wipe_memory(characters.data(), characters.size());
}

}  // namespace passmint
