// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_ENVIRONMENT_H_
#define PASSMINT_CLIPBOARD_ENVIRONMENT_H_

// What the clipboard reads from the environment on X11 and Wayland, read
// into values of bounded size: DISPLAY, XAUTHORITY (or HOME), and
// WAYLAND_DISPLAY with XDG_RUNTIME_DIR. Pure, so that a fuzzer can drive
// them; a value that does not fit is refused, never cut short.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace passmint {

// Where DISPLAY leads: [HOST]:NUMBER[.SCREEN], HOST empty or "unix" for
// the local server's socket, "localhost" or an IPv4 or IPv6 address (in
// brackets or not) for one reached over TCP, as ssh -X sets it.
struct display_address {
  bool local = true;  // a local socket, or TCP to this machine
  sockaddr_storage tcp{};
  socklen_t tcp_size = 0;  // 0: the local server's socket
  std::uint32_t number = 0;
  std::uint32_t screen = 0;
};

// The largest display number: its TCP port, 6000 + NUMBER, is a port.
inline constexpr std::uint32_t largest_display = 59535;

// Reads `display` into `where`; false when it is not of the form above,
// or its numbers are out of range. The number may have any count of
// leading zeros, as libxcb allows.
bool read_display(std::string_view display, display_address& where);

// Room for a path: the longest a file's name may be (PATH_MAX), and a
// socket's address (sun_path), each with its NUL.
inline constexpr std::size_t longest_path = 4095;
using path_buffer = std::array<char, longest_path + 1>;
using socket_path = std::array<char, sizeof(sockaddr_un::sun_path)>;

// The local X server's socket file for display `number`,
// /tmp/.X11-unix/XNUMBER, NUL-terminated; its abstract name is the same
// after a NUL.
std::string_view x11_socket_path(std::uint32_t number, socket_path& path);

// Where the X authorization file is, as libXau finds it: XAUTHORITY, or
// else HOME/.Xauthority (null or empty: unset).
enum class authority_path { named, none, too_long };
authority_path authority_file(const char* xauthority, const char* home,
                              path_buffer& path);

// The compositor's socket, as libwayland finds it: WAYLAND_DISPLAY
// itself when it is a path (begins with '/'), otherwise under
// XDG_RUNTIME_DIR, "wayland-0" when WAYLAND_DISPLAY is unset. False when
// XDG_RUNTIME_DIR is needed and unset or relative, or when the path does
// not fit a socket address (sun_path, NUL included).
bool wayland_socket_path(const char* display, const char* runtime,
                         socket_path& path);

// Writes `folder`, '/', `name` and a NUL into `path`; false when they do
// not fit.
bool join_path(std::string_view folder, std::string_view name,
               std::span<char> path);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_ENVIRONMENT_H_
