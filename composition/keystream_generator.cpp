// SPDX-License-Identifier: ISC
#include "composition/keystream_generator.h"

#include <sodium.h>

#include <cstring>

#include "system/secret_memory.h"
#include "system/system.h"

namespace passmint {

PASSMINT_CLEARS_REGISTERS void make_next_block(keystream_generator& generator) {
  // Each key encrypts exactly one stream, so the all-zero nonce is safe.
  static constexpr std::array<unsigned char,
                              crypto_stream_chacha20_ietf_NONCEBYTES>
      nonce{};
  // The block is made where it is drawn from, so that no copy of it needs
  // wiping; only its first bytes, the next key, are moved.
  constexpr std::size_t chacha20_block_size = 64;
  static_assert(sizeof generator.block % chacha20_block_size == 0,
                "whole ChaCha20 blocks, none cut short");
  auto* const bytes = reinterpret_cast<unsigned char*>(generator.block.data());
  crypto_stream_chacha20_ietf(bytes, sizeof generator.block, nonce.data(),
                              generator.key.data());
  std::memcpy(generator.key.data(), bytes, generator_key_size);
  wipe_memory(bytes, generator_key_size);
  generator.next = generator_key_size / sizeof generator.block[0];
}

keystream_generator::keystream_generator(
    std::span<const unsigned char, generator_key_size> initial_key) {
  std::memcpy(key.data(), initial_key.data(), key.size());
}

keystream_generator::~keystream_generator() {
  wipe_memory(key.data(), key.size());
  wipe_memory(block.data(), sizeof block);
}

PASSMINT_CLEARS_REGISTERS failure
seed_generator(std::optional<keystream_generator>& generator) {
  generator.reset();
  // A tracer reads registers, through which the key and the keystream
  // pass, and can change the program; once the process is closed (see
  // prepare_process) only one attached before that, or a privileged one,
  // can be there.
  system_error error = 0;
  switch (is_traced(error)) {
    case tracer_check::traced:
      return {
          "cannot key the generator while another process traces this "
          "one"};
    case tracer_check::cannot_tell:
      return {"cannot tell whether another process traces this one", error};
    case tracer_check::none:
      break;
  }
  // The key is read before libsodium starts, so that a source that cannot
  // be read is reported here, with the reason. sodium_init() picks the
  // fastest ChaCha20 code for this processor; the little it draws for its
  // own guarded allocations, which passmint does not use, never reaches a
  // password.
  std::array<unsigned char, generator_key_size> key;
  if (!read_entropy(key, error)) {
    wipe_memory(key.data(), key.size());
    return {"cannot read the operating system's entropy source", error};
  }
  if (sodium_init() < 0) {
    wipe_memory(key.data(), key.size());
    return {"cannot start libsodium"};
  }
  generator.emplace(key);
  wipe_memory(key.data(), key.size());
  return {};
}

std::string_view libsodium_version() { return sodium_version_string(); }

}  // namespace passmint
