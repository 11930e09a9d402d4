// SPDX-License-Identifier: ISC
// Reads arbitrary values of DISPLAY, XAUTHORITY, HOME, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR, given as NUL-separated fields in that order, as the
// clipboard does, and holds each reading to a plain one with std::string:
// what is taken is what the variable says, whole; what does not fit its
// buffer is refused; and AddressSanitizer sees that nothing is written past
// one.

#include <arpa/inet.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clipboard/environment.h"

namespace {

using namespace passmint;

// Aborting makes the fuzzer stop on the input and keep it as a crash.
void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "clipboard environment: %s\n", what);
    std::abort();
  }
}

// A number of ASCII digits at most `largest`, any count of zeros first.
bool plain_number(std::string_view digits, std::uint64_t largest,
                  std::uint64_t& value) {
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so `value` is at most `largest` before the next multiplication and
    // a long run of digits cannot wrap around into range. With 65535 as the limit, "65536" is
    // refused at its last digit.
    if (value > largest) {
      return false;
    }
  }
  // No digits at all is no number, which rules out ":" and ":0." alike.
  return !digits.empty();
}

void check_display(const std::string& display) {
  display_address where;
  const bool read = read_display(display, where);
  // The last colon splits host from numbers, so a host may hold colons itself: "a::0" gives host
  // "a:" and display 0.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) {
    check(!read, "a display without a colon");
    return;
  }
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const std::size_t dot = rest.find('.');
  std::uint64_t number = 0;
  std::uint64_t screen = 0;
  // Without a dot, `substr` takes all of `rest` and the screen stays 0. Only the first dot splits,
  // so "0.1.2" leaves "1.2" as the screen, which is refused.
  const bool numbers =
      plain_number(rest.substr(0, dot), largest_display, number) &&
      (dot == std::string::npos ||
       plain_number(rest.substr(dot + 1), UINT16_MAX, screen));
  if (!numbers) {
    check(!read, "a display whose numbers are not numbers in range");
    return;
  }
  if (host.empty() || host == "unix") {
    check(read && where.tcp_size == 0 && where.local,
          "the local server's display");
  }
  // For any other host a refusal is accepted as it is; only a display that was read has its
  // numbers compared.
  if (!read) {
    return;
  }
  check(where.number == number && where.screen == screen,
        "the display's numbers");
  socket_path path{};
  const std::string expected = "/tmp/.X11-unix/X" + std::to_string(number);
  // Both the returned path and the NUL-terminated text in the buffer must match; ":0.1" gives
  // "/tmp/.X11-unix/X0".
  check(x11_socket_path(where.number, path) == expected &&
            std::string(path.data()) == expected,
        "the display's socket");
}

void check_authority(const std::string& xauthority, const std::string& home) {
  path_buffer path{};
  const authority_path found =
      authority_file(xauthority.c_str(), home.c_str(), path);
  if (xauthority.empty() && home.empty()) {
    check(found == authority_path::none, "no authority file named");
    return;
  }
  // XAUTHORITY wins whenever it is not empty; HOME counts only without it.
  const std::string expected =
      !xauthority.empty() ? xauthority : home + "/.Xauthority";
  if (expected.size() > longest_path) {
    check(found == authority_path::too_long, "too long an authority file");
    return;
  }
  check(found == authority_path::named && std::string(path.data()) == expected,
        "the authority file");
}

void check_wayland(const std::string& display, const std::string& runtime) {
  socket_path path{};
  const bool found =
      wayland_socket_path(display.c_str(), runtime.c_str(), path);
  const std::string name = display.empty() ? "wayland-0" : display;
  // An absolute name needs no runtime folder; a relative one needs an absolute folder. `name` is
  // never empty here, so `front` is valid.
  if (name.front() != '/' && (runtime.empty() || runtime.front() != '/')) {
    check(!found, "a socket under no runtime folder");
    return;
  }
  const std::string expected =
      name.front() == '/' ? name : runtime + "/" + name;
  // Strictly less, because the closing NUL needs a byte of the buffer too.
  check(found == (expected.size() < path.size()),
        "a socket that fits is found, one that does not is refused");
  if (found) {
    check(std::string(path.data()) == expected, "the socket's path");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::array<std::string, 5> fields;
  std::size_t field = 0;
  // Bytes after the fifth NUL are ignored, and fields the input does not reach stay empty. No
  // field can hold a NUL, so `c_str` later passes each one whole.
  for (std::size_t i = 0; i < size && field < fields.size(); ++i) {
    if (data[i] == 0) {
      ++field;
    } else {
      fields[field] += static_cast<char>(data[i]);
    }
  }
  check_display(fields[0]);
  check_authority(fields[1], fields[2]);
  check_wayland(fields[3], fields[4]);
  return 0;
}
