// SPDX-License-Identifier: ISC
// A bcrypt.dll of someone else's making, as it might be left beside
// passmint.exe in a Downloads folder: its BCryptGenRandom "succeeds" with
// nothing but zeros, so that every run keyed by it makes the same
// passwords.

#include <cstring>

extern "C" __declspec(dllexport) long BCryptGenRandom(void* /*algorithm*/,
                                                      unsigned char* buffer,
                                                      unsigned long size,
                                                      unsigned long /*flags*/) {
  std::memset(buffer, 0, size);
  return 0;
}
