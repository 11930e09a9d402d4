// SPDX-License-Identifier: ISC
// The floor under passmint's stream: the least a program can do to write
// COUNT random passwords of 12 characters from libsodium's ChaCha20. Each
// takes 9 bytes of keystream, 72 bits cut into twelve 6-bit indices into an
// alphabet of 64 characters, and a line end: 13 bytes out, written through
// a 32 KiB buffer. No classes, no distinct characters, no shuffle, nothing
// wiped or locked: what is left when a password is only its keystream and
// its bytes out. bench/compare.sh holds passmint -n COUNT 12 against it.
//
//   chacha20_floor COUNT
#include <errno.h>
#include <sodium.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
  length = 12,
  line_size = length + 1,
  keystream_per_password = 9,
  buffer_size = 32768,
  per_buffer = buffer_size / line_size,
};

static const char alphabet[64] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

static char out[buffer_size];
static unsigned char keystream[per_buffer * keystream_per_password];

static int write_all(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return 0;
    }
    data += written;
    size -= (size_t)written;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  unsigned long long count = strtoull(argv[1], NULL, 10);
  if (sodium_init() < 0) {
    return 1;
  }
  unsigned char key[crypto_stream_chacha20_ietf_KEYBYTES];
  randombytes_buf(key, sizeof key);
  // A nonce a buffer: each buffer's keystream starts a stream of its own.
  unsigned char nonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {0};
  uint64_t buffers = 0;
  while (count > 0) {
    const size_t passwords =
        count < per_buffer ? (size_t)count : (size_t)per_buffer;
    memcpy(nonce, &buffers, sizeof buffers);
    ++buffers;
    crypto_stream_chacha20_ietf(keystream, passwords * keystream_per_password,
                                nonce, key);
    char* line = out;
    const unsigned char* bytes = keystream;
    for (size_t p = 0; p < passwords; ++p) {
      uint64_t bits = 0;
      memcpy(&bits, bytes, sizeof bits);  // ten indices and 4 bits
      for (int c = 0; c < 10; ++c) {
        line[c] = alphabet[bits & 63U];
        bits >>= 6U;
      }
      bits |= (uint64_t)bytes[8] << 4U;  // the last two
      line[10] = alphabet[bits & 63U];
      line[11] = alphabet[bits >> 6U];
      line[length] = '\n';
      line += line_size;
      bytes += keystream_per_password;
    }
    if (!write_all(out, (size_t)(line - out))) {
      return 1;
    }
    count -= passwords;
  }
  sodium_memzero(key, sizeof key);
  return 0;
}
