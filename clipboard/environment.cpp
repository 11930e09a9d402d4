// SPDX-License-Identifier: ISC
#include "clipboard/environment.h"

#include <arpa/inet.h>

#include <cstring>

#include "clipboard/clipboard_common.h"
#include "text/views.h"

namespace passmint {
namespace {

// Null and empty both come out as an empty view, so callers tell an unset variable by empty()
// alone.
std::string_view value_of(const char* variable) {
  return variable != nullptr ? std::string_view(variable) : std::string_view();
}

// Reads an address, not a name: names would need the resolver, which a
// static program would have to load at run time.
bool read_host(std::string_view host, std::uint32_t number,
               display_address& where) {
  if (host == "localhost") {
    host = "127.0.0.1";
  }
  // "[::1]" becomes "::1", the bare form inet_pton reads. "[]" keeps its brackets and is refused
  // there.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = part_of(host, 1, host.size() - 2);
  }
  // inet_pton wants a NUL-terminated string and a view has none: the zeroed array supplies it, so
  // the host must be at least one character shorter than the array.
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (host.size() >= text.size()) {
    return false;
  }
  std::memcpy(text.data(), host.data(), host.size());
  constexpr std::uint32_t x11_port = 6000;
  // The sum fits 16 bits because read_display has already held the number to largest_display:
  // 59535 gives 65535, display 10 gives 6010.
  const auto port = htons(static_cast<std::uint16_t>(x11_port + number));
  auto* v4 = reinterpret_cast<sockaddr_in*>(&where.tcp);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&where.tcp);
  if (inet_pton(AF_INET, text.data(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = port;
    where.tcp_size = sizeof *v4;
    constexpr std::uint32_t loopback_net = 0x7F000000U;
    constexpr std::uint32_t net_mask = 0xFF000000U;
    where.local = (ntohl(v4->sin_addr.s_addr) & net_mask) == loopback_net;
    return true;
  }
  if (inet_pton(AF_INET6, text.data(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = port;
    where.tcp_size = sizeof *v6;
    where.local = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    return true;
  }
  return false;
}

}  // namespace

bool read_display(std::string_view display, display_address& where) {
  where = {};
  // The last colon ends the host, since an IPv6 address has colons of its own: "::1:10.0" splits
  // into "::1" and "10.0".
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  const std::string_view host = part_of(display, 0, colon);
  const std::string_view rest = part_of(display, colon + 1);
  const std::size_t dot = rest.find('.');
  std::uint64_t number = 0;
  std::uint64_t screen = 0;
  // Without a dot, the whole rest is the number and the screen stays 0.
  if (!read_decimal(part_of(rest, 0, dot), largest_display, number) ||
      (dot != std::string_view::npos &&
       !read_decimal(part_of(rest, dot + 1), UINT16_MAX, screen))) {
    return false;
  }
  where.number = static_cast<std::uint32_t>(number);
  where.screen = static_cast<std::uint32_t>(screen);
  // For the local socket read_host is not called, so tcp_size stays 0 and local stays true, as the
  // reset above left them.
  return host.empty() || host == "unix" || read_host(host, where.number, where);
}

std::string_view x11_socket_path(std::uint32_t number, socket_path& path) {
  constexpr std::string_view folder = "/tmp/.X11-unix/X";
  std::array<char, 24> digits{};
  const std::string_view written = write_decimal(number, digits);
  // This always fits sun_path: 16 characters of folder, at most 10 digits and the NUL make 27.
  std::memcpy(path.data(), folder.data(), folder.size());
  std::memcpy(path.data() + folder.size(), written.data(), written.size());
  path[folder.size() + written.size()] = '\0';
  return {path.data(), folder.size() + written.size()};
}

authority_path authority_file(const char* xauthority, const char* home,
                              path_buffer& path) {
  const std::string_view named = value_of(xauthority);
  // A set XAUTHORITY decides alone: when too long it is reported, with no fallback to HOME.
  if (!named.empty()) {
    if (named.size() >= path.size()) {
      return authority_path::too_long;
    }
    std::memcpy(path.data(), named.data(), named.size());
    path[named.size()] = '\0';
    return authority_path::named;
  }
  const std::string_view folder = value_of(home);
  if (folder.empty()) {
    return authority_path::none;
  }
  return join_path(folder, ".Xauthority", path) ? authority_path::named
                                                : authority_path::too_long;
}

bool wayland_socket_path(const char* display, const char* runtime,
                         socket_path& path) {
  std::string_view name = value_of(display);
  if (name.empty()) {
    name = "wayland-0";
  }
  // front() needs a character, which the default name above guarantees. An absolute name never
  // looks at `runtime`.
  if (name.front() == '/') {
    if (name.size() >= path.size()) {
      return false;
    }
    std::memcpy(path.data(), name.data(), name.size());
    path[name.size()] = '\0';
    return true;
  }
  const std::string_view folder = value_of(runtime);
  return !folder.empty() && folder.front() == '/' &&
         join_path(folder, name, path);
}

bool join_path(std::string_view folder, std::string_view name,
               std::span<char> path) {
  // The first test keeps the unsigned subtraction in the second from wrapping. With 108 characters
  // of room and a folder of 14, the name may have 92: 14 + 1 + 92 + 1 = 108.
  if (folder.size() >= path.size() ||
      name.size() >= path.size() - folder.size() - 1) {
    return false;
  }
  std::memcpy(path.data(), folder.data(), folder.size());
  path[folder.size()] = '/';
  std::memcpy(path.data() + folder.size() + 1, name.data(), name.size());
  path[folder.size() + 1 + name.size()] = '\0';
  return true;
}

}  // namespace passmint
