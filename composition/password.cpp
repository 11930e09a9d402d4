// SPDX-License-Identifier: ISC
#include "composition/password.h"

#include "system/secret_memory.h"

namespace passmint {

password_pools::password_pools(int n, const password_rules& rules)
    : length(static_cast<std::uint32_t>(n)),
      characters(rules.pools.characters),
      left_in_pool{},
      rest_of_pool{},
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
      rest_of_pool[placed] = characters.data() + first + i;
      left_in_pool[placed] = size - i;
      places[placed] =
          rules.letter_first && placed >= letters ? placed : placed + 1;
      ++placed;
    }
  }
  // Characters go into a batch while its product stays within 1/16 of the
  // range of two words, so that fewer than one word in 16 is drawn again;
  // a batch whose product fits that share of one word's range takes one.
  constexpr std::uint64_t fullest_product = std::uint64_t{1} << 60U;
  constexpr std::uint64_t fullest_narrow_product = std::uint64_t{1} << 28U;
  std::uint64_t product = 1;
  const auto close_batch = [this, &product](std::size_t end) {
    batch& closed = batches[batch_count++];
    closed.wide = product > fullest_narrow_product;
    closed.indices =
        closed.wide ? batch_of<64>(product) : batch_of<32>(product);
    closed.end = end;
    product = 1;
  };
  for (std::size_t k = 0; k < length; ++k) {
    const std::uint64_t bounds = left_in_pool[k] * places[k];
    if (product > fullest_product / bounds) {
      close_batch(k);
    }
    product *= bounds;
  }
  close_batch(length);
}

password_pools::~password_pools() {
  wipe_memory(characters.data(), characters.size());
}

}  // namespace passmint
