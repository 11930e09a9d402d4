// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_
#define PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_

// What the platforms' clipboard files share; not for other layers.

#include <cstdint>
#include <span>
#include <string_view>

#include "system/system.h"

namespace passmint {

// Why the clipboard could not be had: the platforms' failures, as numbers
// that the helper process can pass to its parent.
enum class clipboard_problem : std::uint32_t {
  none,
  too_long,              // more than clipboard_max_text bytes
  no_session,            // neither WAYLAND_DISPLAY nor DISPLAY is set
  bad_display,           // DISPLAY names no display passmint can reach
  no_display,            // the X server cannot be reached
  long_authority,        // XAUTHORITY or HOME makes too long a path
  authority_not_file,    // that path names something else than a file
  no_x11_library,        // libxcb or libXau cannot be loaded
  not_owner,             // the X server did not hand the clipboard over
  busy,                  // another program keeps the clipboard open
  refused,               // Windows refused the text or one of its marks
  no_wl_copy,            // WAYLAND_DISPLAY is set, wl-copy is not there
  long_wayland_socket,   // WAYLAND_DISPLAY makes too long a socket path
  no_wayland_display,    // the compositor's socket cannot be reached
  wl_copy_failed,        // wl-copy could not copy
  wl_copy_on_disk,       // this wl-copy would write its input to disk
  no_runtime_directory,  // XDG_RUNTIME_DIR is unset, shared or on disk
  not_verified,          // the text did not show on the clipboard
  timed_out,             // the server or wl-copy kept the clearer waiting
  traced,                // another process traces the clearer
  tracer_unknown,        // the clearer cannot tell whether one does
  helper_failed,         // the process that clears it could not start
  helper_silent,         // that process did not say whether it copied
  last = helper_silent,
};

// A problem, or none, with the system's error.
struct clipboard_status {
  clipboard_problem problem = clipboard_problem::none;
  system_error error = 0;
};

// The failure a status stands for: none for clipboard_problem::none.
failure as_failure(clipboard_status status);

// too_long for a text of more than clipboard_max_text bytes.
clipboard_status check_length(std::string_view text);

// The first of the hidden arguments that start the detached process.
inline constexpr std::string_view clipboard_helper_option =
    "--clipboard-helper";

// Why run_clipboard_helper refuses arguments that are not its own.
inline constexpr std::string_view not_helper_arguments =
    "not the clipboard helper's arguments";

// Reads `digits`, ASCII decimal digits only, as a number no larger than
// `largest`. Returns false for anything else.
bool read_decimal(std::string_view digits, std::uint64_t largest,
                  std::uint64_t& value);

// Writes `value` in decimal digits, followed by a NUL, into `buffer`, which
// must hold 21 characters; returns the digits.
std::string_view write_decimal(std::uint64_t value, std::span<char> buffer);

// Reads the seconds argument of the hidden arguments.
bool read_clipboard_seconds(std::string_view digits, unsigned& seconds);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_CLIPBOARD_COMMON_H_
