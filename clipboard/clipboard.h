// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_CLIPBOARD_H_
#define PASSMINT_CLIPBOARD_CLIPBOARD_H_

// The clipboard of the user's session: a password put there marked secret
// and cleared after a while, without ever being shown. One implementation
// per platform (clipboard-posix.cpp, with x11.cpp and wayland.cpp for the
// two kinds of session; clipboard-win32.cpp), chosen by the build;
// clipboard.cpp holds what they share.

#include <span>
#include <string_view>

#include "system/system.h"

namespace passmint {

// How long a copy stays by default, and the longest a copy may stay: a
// password left for more than ten minutes has outlived the paste it was
// made for.
inline constexpr unsigned clipboard_default_seconds = 45;
inline constexpr unsigned clipboard_max_seconds = 600;

// The longest text copy_to_clipboard takes: room for the longest
// passphrase the options make, of the longest words a list may hold, in
// UTF-8 (command.cpp checks that it fits).
inline constexpr std::size_t clipboard_max_text = 4096;

// Puts `text` (UTF-8; one longer than clipboard_max_text bytes is refused
// as too long before anything starts) on the clipboard of the user's
// session, marked as a secret for clipboard managers and history, and
// leaves a detached process behind that clears the clipboard after
// `seconds` (1 to clipboard_max_seconds), only if it still holds `text`
// then. Returns once the clipboard holds it. That process is passmint
// itself, started with hidden arguments (below), with its standard streams
// on /dev/null, in a session of its own. Returns what failed; then nothing
// of `text` is left on the clipboard, nor anything the copy started.
failure copy_to_clipboard(std::string_view text, unsigned seconds);

// Whether `arguments` are those that copy_to_clipboard starts passmint
// with: "--clipboard-helper SECONDS" for the detached process (on Windows
// followed by the clipboard's sequence number), and on Wayland
// "--clipboard-helper wl-copy PID ..." for the one that starts wl-copy.
bool is_clipboard_helper(std::span<const char* const> arguments);

// The work of those processes, for arguments that is_clipboard_helper
// accepts; returns how it ended, which nobody is there to read but a test.
// On POSIX systems the detached process refuses under a tracer, or where
// it cannot tell, before it says on standard output that it is ready; it
// then reads the text from standard input and answers there whether it
// holds the clipboard.
outcome run_clipboard_helper(std::span<const char* const> arguments);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_CLIPBOARD_H_
