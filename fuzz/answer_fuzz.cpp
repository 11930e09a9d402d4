// SPDX-License-Identifier: ISC
// Feeds arbitrary bytes to the streaming length classifier in arbitrary
// pieces and holds its verdict to the whole-line reference reading.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "composition/length.h"
#include "fuzz/reference_answer.h"

namespace {

// The first bytes of an input pick how the rest is cut into pieces; the
// remainder is the answer itself.
constexpr std::size_t control_size = 4;
// Pieces run from empty up to this size, so code points are split at every
// possible byte.
constexpr std::uint32_t largest_piece = 7;

// A small xorshift generator for the piece sizes.
std::uint32_t next_piece_state(std::uint32_t state) {
  state ^= state << 13U;
  state ^= state >> 17U;
  state ^= state << 5U;
  return state;
}

void check(bool holds, const char* what, std::string_view answer) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "answer classifier disagrees (%s) on %zu bytes\n", what,
               answer.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::uint32_t state = 1;
  const std::size_t control = size < control_size ? size : control_size;
  for (std::size_t i = 0; i < control; ++i) {
    state = state * 257U + data[i];
  }
  if (state == 0) {
    state = 1;  // xorshift stays at zero forever
  }
  const std::string_view answer(reinterpret_cast<const char*>(data) + control,
                                size - control);

  const passmint::length_verdict expected =
      passmint::fuzzing::reference_verdict(answer);

  passmint::number_reader reader;
  std::string_view rest = answer;
  while (!rest.empty()) {
    state = next_piece_state(state);
    const std::size_t piece = state % (largest_piece + 1U);
    const std::size_t taken = piece < rest.size() ? piece : rest.size();
    passmint::read_more(reader, rest.substr(0, taken));
    rest.remove_prefix(taken);
  }
  const passmint::length_verdict pieces =
      passmint::classify_length(passmint::number_so_far(reader));
  const passmint::length_verdict whole = passmint::classify_length(answer);

  check(pieces.kind == expected.kind, "kind, fed in pieces", answer);
  check(pieces.length == expected.length, "length, fed in pieces", answer);
  check(whole.kind == expected.kind, "kind, fed whole", answer);
  check(whole.length == expected.length, "length, fed whole", answer);
  return 0;
}
