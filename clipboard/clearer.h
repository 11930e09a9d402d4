// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_CLEARER_H_
#define PASSMINT_CLIPBOARD_CLEARER_H_

// What the clearer's parts share on X11 and Wayland; not for other layers.
// clipboard-posix.cpp holds the clearer (the passmint process that --copy
// leaves behind), its protocol with the process that started it, and the
// programs and deadlines it waits on; x11.cpp and wayland.cpp each serve
// one kind of session for it.

#include <sodium.h>
#include <sys/types.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_common.h"
#include "clipboard/x11_library.h"

namespace passmint {

// What the clearer holds, in pages of its own, locked and out of core
// dumps: the password until it is handed over (on X11 until another
// program owns the clipboard), a random key and the password's hash under
// it for as long as it waits, and room for a text read back from the
// clipboard to be compared.
struct alignas(page_size) clearer_secret {
  std::array<char, clipboard_max_text + 1> text{};
  std::size_t length = 0;
  std::array<char, clipboard_max_text + 1> pasted{};
  std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
};

std::string_view password_of(const clearer_secret& secret);

// Whether `text` is the password, by its keyed hash.
bool is_the_password(const clearer_secret& secret, std::string_view text);

// Wipes the password; the hash stays.
void forget_text(clearer_secret& secret);

// A point in time on the clock that goes on while the machine sleeps.
using moment = timespec;
moment moment_in(long long milliseconds);
int milliseconds_until(const moment& deadline);
moment earlier_of(const moment& a, const moment& b);
void sleep_until(const moment& deadline);

// A pause of 50 ms between two looks at something that takes its time.
void pause_briefly();

// How long the clearer waits for one answer of a server or a program,
// and for all it does to clear the clipboard once the deadline has come.
inline constexpr int tool_patience_ms = 2000;
inline constexpr int clear_patience_ms = 3000;

// The clearer at work: its secret, and by when its parent must have heard
// whether the copy worked.
struct clearer {
  clearer_secret& secret;
  moment answer_due;
  unsigned seconds = 0;
  moment clear_at{};  // set by answer_parent
};

// The sooner of `answer_due` and `tool_patience_ms` from now.
moment tool_deadline(const clearer& c);

// Tells the parent how the copy went, once, and lets go of the pipes to
// it. On success, sets `clear_at`, `seconds` from now. Returns whether the
// parent heard a success: when not, the caller lets the clipboard go.
bool answer_parent(clearer& c, clipboard_status status);

// The clearer's work on each kind of session, once it holds the password
// and its hash: takes the clipboard, answers the parent, waits until
// `clear_at` and clears what is still the password's, then returns how it
// went; whatever it started has ended then.
clipboard_status serve_x11(clearer& c, const x11_library& library);
clipboard_status serve_wayland(clearer& c);

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, const moment& deadline);

// Reads into `buffer` until the end of `fd`, a failure or the deadline;
// returns how many bytes arrived, or -1 on failure or at the deadline.
long read_until_end(int fd, std::span<char> buffer, const moment& deadline);

// A program started with posix_spawn: standard input and output through
// pipes or /dev/null, standard error on /dev/null, `passed` (if any) as
// descriptor 3, no other descriptor, signals as at a fresh start.
struct spawned {
  pid_t pid = -1;
  int input = -1;   // writes reach its standard input
  int output = -1;  // its standard output
};
struct spawn_plan {
  const char* path = nullptr;
  char* const* arguments = nullptr;
  bool feed_input = false;
  bool take_output = false;
  bool new_session = false;
  int passed = -1;
};
bool spawn_program(const spawn_plan& plan, spawned& child, system_error& error);

// Writes all of `text` to `fd` and closes it.
bool feed(int fd, std::string_view text, system_error& error);

// Waits for `pid` to end, killing it at the deadline; returns its wait
// status.
int reap(pid_t pid, const moment& deadline);

// Whether a wait status is an exit with status 0.
bool succeeded(int status);

// The process that starts wl-copy for the clearer (wayland.cpp), for the
// hidden arguments "wl-copy CLEARER [--private-tmp] [--sensitive]": never
// returns when it starts it.
outcome run_wl_copy_starter(std::span<const char* const> arguments);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_CLEARER_H_
