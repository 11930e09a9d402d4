// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_CLIPBOARD_H_
#define PASSMINT_CLIPBOARD_CLIPBOARD_H_

// The clipboard of the user's session: a password put there marked secret
// and cleared after a while, without ever being shown. One implementation
// per platform (clipboard-posix.cpp: X11 and Wayland; clipboard-win32.cpp),
// chosen by the build; clipboard.cpp holds what they share.

#include <span>
#include <string_view>

#include "system/system.h"

namespace passmint {

// How long a copy stays by default, and the longest a copy may stay: a
// password left for more than ten minutes has outlived the paste it was
// made for.
inline constexpr unsigned clipboard_default_seconds = 45;
inline constexpr unsigned clipboard_max_seconds = 600;

// The longest text copy_to_clipboard takes: a password, with room to spare.
inline constexpr std::size_t clipboard_max_text = 64;

// Puts `text` (at most clipboard_max_text bytes of UTF-8) on the clipboard
// of the user's session, marked as a secret for clipboard managers and
// history, and leaves a detached process behind that clears the clipboard
// after `seconds` (1 to clipboard_max_seconds), only if it still holds
// `text` then. Returns once the clipboard holds it. That process is
// passmint itself, started with hidden arguments (below), with its
// standard streams on /dev/null, in a session of its own. Returns what
// failed; then nothing of `text` is left on the clipboard.
failure copy_to_clipboard(std::string_view text, unsigned seconds);

// Whether `arguments` are those that copy_to_clipboard starts the detached
// process with.
bool is_clipboard_helper(std::span<const char* const> arguments);

// The detached process's work, for arguments that is_clipboard_helper
// accepts; returns how it ended, which nobody is there to read but a test.
// On POSIX systems it reads the text from standard input and answers on
// standard output, for copy_to_clipboard, whether it holds the clipboard.
outcome run_clipboard_helper(std::span<const char* const> arguments);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_CLIPBOARD_H_
