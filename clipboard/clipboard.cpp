// SPDX-License-Identifier: ISC
#include "clipboard/clipboard.h"

#include "clipboard/clipboard_common.h"

namespace passmint {

namespace {

// Turns clipboard statuses into failures with readable text, and converts between numbers and the
// decimal text passed on the clearing process's command line. A status goes through as_failure,
// which looks up its sentence and carries the system error beside it. In the other direction,
// read_clipboard_seconds adds the range rule for the delay to the general read_decimal. Nothing
// here keeps state between calls. The assertion stops the build if the limit changes while the
// message still says 4096.
static_assert(clipboard_max_text == 4096, "the text below names the limit");

// The views point at string literals, so they stay valid for the whole run. The switch has no
// default, which lets compilers warn when a new problem lacks a sentence.
std::string_view problem_text(clipboard_problem problem) {
  switch (problem) {
    case clipboard_problem::none:
      return "";
    case clipboard_problem::too_long:
      return "the text is longer than the 4096 bytes the clipboard takes";
    case clipboard_problem::no_session:
      return "no clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set";
    case clipboard_problem::bad_display:
      return "DISPLAY is not [HOST]:NUMBER[.SCREEN], with NUMBER up to 59535 "
             "and HOST empty, unix, localhost or an address";
    case clipboard_problem::no_display:
      return "cannot reach the X display";
    case clipboard_problem::long_authority:
      return "XAUTHORITY, or HOME with /.Xauthority, is longer than a path "
             "may be";
    case clipboard_problem::authority_not_file:
      return "XAUTHORITY, or ~/.Xauthority, is not a regular file";
    case clipboard_problem::no_x11_library:
      return "cannot load libxcb.so.1 or libXau.so.6";
    case clipboard_problem::not_owner:
      return "the X server did not hand over the clipboard";
    case clipboard_problem::busy:
      return "another program keeps the clipboard open";
    case clipboard_problem::refused:
      return "the system refused the text for the clipboard";
    case clipboard_problem::no_wl_copy:
      return "WAYLAND_DISPLAY is set, but " PASSMINT_WL_CLIPBOARD_DIR
             "/wl-copy is missing or writable by others (Debian package "
             "wl-clipboard)";
    case clipboard_problem::long_wayland_socket:
      return "WAYLAND_DISPLAY, under XDG_RUNTIME_DIR unless a path, names a "
             "socket longer than 107 bytes";
    case clipboard_problem::no_wayland_display:
      return "cannot reach the Wayland display";
    case clipboard_problem::wl_copy_failed:
      return "wl-copy could not copy to the Wayland clipboard";
    case clipboard_problem::wl_copy_on_disk:
      return "this wl-copy keeps what it copies in a file under /tmp, which "
             "is not in memory, and user namespaces, which would give it a "
             "/tmp of its own, are refused; refusing to put a password on "
             "disk: mount a tmpfs on /tmp, install wl-clipboard 2.2 or "
             "later, or, where XWayland serves the programs to paste into, "
             "run passmint under env -u WAYLAND_DISPLAY";
    case clipboard_problem::no_runtime_directory:
      return "XDG_RUNTIME_DIR is unset, not private or not in memory";
    case clipboard_problem::not_verified:
      return "the password did not show on the clipboard";
    case clipboard_problem::timed_out:
      return "the display server or wl-copy did not answer in time";
    case clipboard_problem::traced:
      return "the process that clears the clipboard is traced by another "
             "process";
    case clipboard_problem::tracer_unknown:
      return "cannot tell whether another process traces the process that "
             "clears the clipboard";
    case clipboard_problem::helper_failed:
      return "cannot start the process that clears the clipboard";
    case clipboard_problem::helper_silent:
      return "the process that clears the clipboard ended without a word";
  }
  // Reached only by a value that matches no case.
  return "the clipboard failed";
}

}  // namespace

// Success comes through here too, as problem none with an empty text.
failure as_failure(clipboard_status status) {
  return {problem_text(status.problem), status.error};
}

// Counts bytes of UTF-8, not characters: 4096 bytes pass, 4097 do not.
clipboard_status check_length(std::string_view text) {
  if (text.size() > clipboard_max_text) {
    return {clipboard_problem::too_long, 0};
  }
  return {};
}

// Takes digits only, so a sign or a space fails, while leading zeros pass. `largest` must be at
// least 9, or the subtraction below could wrap. After a failure `value` may hold the digits read
// so far.
bool read_decimal(std::string_view digits, std::uint64_t largest,
                  std::uint64_t& value) {
  constexpr std::uint64_t radix = 10;
  if (digits.empty()) {
    return false;
  }
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return false;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so that the sum can neither pass `largest` nor overflow. With 600,
    // "601" stops at its last digit: 60 is more than (600 - 1) / 10 = 59.
    if (value > (largest - digit) / radix) {
      return false;
    }
    value = value * radix + digit;
  }
  return true;
}

// Fills the buffer from its end, as the lowest digit comes first: 45 in 24 bytes puts NUL at 23,
// '5' at 22 and '4' at 21. The view excludes the NUL and points into `buffer`, so reusing that
// overwrites it. The largest 64-bit value needs 21 bytes; the size is not checked.
std::string_view write_decimal(std::uint64_t value, std::span<char> buffer) {
  constexpr std::uint64_t radix = 10;
  std::size_t start = buffer.size() - 1;
  buffer[start] = '\0';
  // Runs at least once, so that 0 gives "0".
  do {
    buffer[--start] = static_cast<char>('0' + value % radix);
    value /= radix;
  } while (value != 0);
  return {buffer.data() + start, buffer.size() - 1 - start};
}

// Accepts 1 to clipboard_max_seconds; on failure `seconds` keeps its old value.
bool read_clipboard_seconds(std::string_view digits, unsigned& seconds) {
  std::uint64_t value = 0;
  if (!read_decimal(digits, clipboard_max_seconds, value) || value == 0) {
    return false;
  }
  seconds = static_cast<unsigned>(value);
  return true;
}

}  // namespace passmint
