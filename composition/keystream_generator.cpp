// SPDX-License-Identifier: ISC
#include "composition/keystream_generator.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "composition/password.h"

namespace passmint {
namespace {

keystream_generator the_run_generator;
bool run_generator_seeded = false;

// libsodium calls this instead of aborting when it cannot reach the entropy
// source; the run ends at once rather than go on with a weaker seed.
void entropy_unavailable() {
  static constexpr std::string_view message =
      "passmint: cannot read the operating system's entropy source\n";
  [[maybe_unused]] const ssize_t ignored =
      write(STDERR_FILENO, message.data(), message.size());
  _exit(1);
}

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

bool seed_run_generator() {
  // libsodium's own ChaCha20 generator keys itself once from getrandom(2);
  // its first 32 bytes become this run's key, and its state is then wiped,
  // so the run draws on no other source and is never reseeded.
  randombytes_set_implementation(&randombytes_internal_implementation);
  sodium_set_misuse_handler(entropy_unavailable);
  if (sodium_init() < 0) {
    return false;
  }
  randombytes_buf(the_run_generator.key.data(), the_run_generator.key.size());
  randombytes_close();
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
