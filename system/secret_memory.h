// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SYSTEM_SECRET_MEMORY_H_
#define PASSMINT_SYSTEM_SECRET_MEMORY_H_

#include <array>
#include <cstddef>
#include <new>
#include <span>

#include "system/system.h"

// Marks a function that moves secret bytes (key, keystream, password)
// through registers: when it returns, the compiler zeroes every register a
// call may change, so that none of those bytes lingers in one while the
// program waits for input, where a core dump or a debugger would find them.
// Not inlined, so that the return is real. Compilers without the attribute
// (clang before 15, used only for fuzzing here) leave the registers be.
#if defined(__has_attribute) && __has_attribute(zero_call_used_regs)
#define PASSMINT_CLEARS_REGISTERS \
  __attribute__((zero_call_used_regs("all"), noinline))
#else
#define PASSMINT_CLEARS_REGISTERS __attribute__((noinline))
#endif

namespace passmint {

// Overwrites `size` bytes at `data` with zeros in a way the compiler cannot
// drop as a dead store.
void wipe_memory(void* data, std::size_t size);

// Storage for a T that place_secret() may make there instead of in secret
// memory. It has no destructor: what place_secret() makes is reset by its
// owner, and nothing of it runs, or is touched, at exit.
template <typename T>
struct secret_fallback {
  alignas(T) std::array<char, sizeof(T)> bytes;
};

// `size` bytes (whole pages, no more than `fallback` holds) for secrets held
// for the whole run: secret memory where the system has it and agrees to
// it; otherwise the start of `fallback`, whose pages are then kept out of
// swap and core dumps as far as the system allows. Best effort, never a
// failure. Each call takes a share of RLIMIT_MEMLOCK, so what matters most
// is placed first.
std::span<char> place_secret(std::span<char> fallback, std::size_t size);

// Makes a T there, as `new T` would: a member without an initialiser keeps
// the zeros of fresh memory, untouched. T is a whole number of pages
// (alignas(page_size)).
template <typename T>
T& place_secret(secret_fallback<T>& fallback) {
  static_assert(sizeof(T) % page_size == 0);
  return *::new (place_secret(fallback.bytes, sizeof(T)).data()) T;
}

// Locks the stack below the caller, so that the frames that later compose
// and write passwords there are never swapped out. Called after the pages
// that hold the run's secrets are placed, so that a small allowance of
// locked memory goes to those first. Best effort.
void lock_stack_window();

}  // namespace passmint

#endif  // PASSMINT_SYSTEM_SECRET_MEMORY_H_
