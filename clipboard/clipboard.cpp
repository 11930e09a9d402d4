// SPDX-License-Identifier: ISC
#include "clipboard/clipboard.h"

#include "clipboard/clipboard_common.h"

namespace passmint {

namespace {

std::string_view problem_text(clipboard_problem problem) {
  switch (problem) {
    case clipboard_problem::none:
      return "";
    case clipboard_problem::no_session:
      return "no clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set";
    case clipboard_problem::no_display:
      return "cannot reach the X display";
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
    case clipboard_problem::wl_copy_failed:
      return "wl-copy could not copy to the Wayland clipboard";
    case clipboard_problem::wl_copy_on_disk:
      return "this wl-copy keeps what it copies in a file under /tmp, which is "
             "not in memory; refusing to put a password on disk";
    case clipboard_problem::no_runtime_directory:
      return "XDG_RUNTIME_DIR is unset, not private or not in memory";
    case clipboard_problem::not_verified:
      return "the password did not show on the clipboard";
    case clipboard_problem::helper_failed:
      return "cannot start the process that clears the clipboard";
    case clipboard_problem::helper_silent:
      return "the process that clears the clipboard ended without a word";
  }
  return "the clipboard failed";
}

}  // namespace

failure as_failure(clipboard_status status) {
  return {problem_text(status.problem), status.error};
}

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
    if (value > (largest - digit) / radix) {
      return false;
    }
    value = value * radix + digit;
  }
  return true;
}

std::string_view write_decimal(std::uint64_t value, std::span<char> buffer) {
  constexpr std::uint64_t radix = 10;
  std::size_t start = buffer.size() - 1;
  buffer[start] = '\0';
  do {
    buffer[--start] = static_cast<char>('0' + value % radix);
    value /= radix;
  } while (value != 0);
  return {buffer.data() + start, buffer.size() - 1 - start};
}

bool read_clipboard_seconds(std::string_view digits, unsigned& seconds) {
  std::uint64_t value = 0;
  if (!read_decimal(digits, clipboard_max_seconds, value) || value == 0) {
    return false;
  }
  seconds = static_cast<unsigned>(value);
  return true;
}

}  // namespace passmint
