// SPDX-License-Identifier: ISC
#include "composition/keystream_generator.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "composition/password.h"

namespace passmint {
namespace {

keystream_generator the_run_generator;
bool run_generator_seeded = false;

// libsodium's own generators fall back, when getrandom(2) fails, on
// /dev/urandom or on a key made from the clock. passmint never draws on
// them; this stand-in makes sure nothing inside libsodium does either (its
// start-up draws the canary of its guarded allocations): every request
// goes to the kernel's source, and a failure ends the run.
const char* kernel_source_name() { return "kernel entropy source"; }

void kernel_source_bytes(void* const bytes, const std::size_t size) {
  entropy_error error = 0;
  if (!read_entropy({static_cast<unsigned char*>(bytes), size}, error)) {
    end_run_without_entropy(error);
  }
}

std::uint32_t kernel_source_word() {
  std::uint32_t word = 0;
  kernel_source_bytes(&word, sizeof word);
  return word;
}

// No stir, uniform or close: libsodium then has nothing to key at start-up,
// draws uniform values by rejection from kernel_source_word, and has no
// state to wipe.
randombytes_implementation kernel_source = {kernel_source_name,
                                            kernel_source_word,
                                            nullptr,
                                            nullptr,
                                            kernel_source_bytes,
                                            nullptr};

}  // namespace

void keystream_generator::refill(keystream_generator& generator) {
  // Each key encrypts exactly one stream, so the all-zero nonce is safe.
  static constexpr std::array<unsigned char,
                              crypto_stream_chacha20_ietf_NONCEBYTES>
      nonce{};
  std::array<unsigned char, generator_key_size + sizeof generator.words> block;
  crypto_stream_chacha20_ietf(block.data(), block.size(), nonce.data(),
                              generator.key.data());
  std::memcpy(generator.key.data(), block.data(), generator_key_size);
  std::memcpy(generator.words.data(), block.data() + generator_key_size,
              sizeof generator.words);
  sodium_memzero(block.data(), block.size());
  generator.next = 0;
}

keystream_generator keyed_generator(
    std::span<const unsigned char, generator_key_size> key) {
  keystream_generator generator;
  std::memcpy(generator.key.data(), key.data(), key.size());
  return generator;
}

keystream_generator seeded_generator(std::uint64_t seed) {
  std::array<unsigned char, generator_key_size> key{};
  std::memcpy(key.data(), &seed, sizeof seed);
  return keyed_generator(key);
}

void forget(keystream_generator& generator) {
  sodium_memzero(generator.key.data(), generator.key.size());
  sodium_memzero(generator.words.data(), sizeof generator.words);
  generator.next = generator.words.size();
}

bool seed_run_generator(entropy_error& error) {
  // The key is read first, so that a source that cannot be read is
  // reported here, with the reason, rather than inside libsodium.
  if (!read_entropy(the_run_generator.key, error)) {
    forget(the_run_generator);
    return false;
  }
  // The stand-in must be in place before sodium_init(), which would
  // otherwise key libsodium's default generator.
  randombytes_set_implementation(&kernel_source);
  if (sodium_init() < 0) {
    forget(the_run_generator);
    error = 0;
    return false;
  }
  the_run_generator.next = the_run_generator.words.size();
  run_generator_seeded = true;
  return true;
}

keystream_generator& run_generator() {
  // Unseeded, the generator would run on an all-zero key and every run
  // would print the same passwords: better no password at all.
  if (!run_generator_seeded) {
    std::abort();
  }
  return the_run_generator;
}

void forget_run_generator() {
  forget(the_run_generator);
  run_generator_seeded = false;
}

}  // namespace passmint
