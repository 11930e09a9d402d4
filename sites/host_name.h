// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SITES_HOST_NAME_H_
#define PASSMINT_SITES_HOST_NAME_H_

// The host that --site names, read as a browser reads the host of a URL,
// so that what the user copies from the address bar finds the site.

#include <array>
#include <cstddef>
#include <string_view>

namespace passmint {

// The longest host name DNS can hold, in characters.
inline constexpr std::size_t longest_host_name = 253;

// A host name in lower case, or an IP address.
struct host_name {
  std::array<char, longest_host_name> text{};
  std::size_t size = 0;
  // An IPv4 address (its last part is a number) or an IPv6 one in
  // brackets: the list's entries are domains, so only an entry that is
  // this very address can match it, never one of a domain above it.
  bool is_address = false;
};

inline std::string_view name_of(const host_name& host) {
  return {host.text.data(), host.size};
}

// Reads the host of `given`, a host name or a URL: the scheme, user
// information, port, path, query and fragment are dropped, and so is one
// final dot; letters are lowered. Returns, when `given` names no host, why
// not, to follow the quoted argument in the usage error: "the site must be
// a host name or a URL, not 'bücher.de': give the host name in ASCII, ...";
// nothing otherwise. A host name holds ASCII letters, digits, hyphens and
// underscores, in parts of at most 63 characters between dots.
std::string_view read_host_name(std::string_view given, host_name& host);

}  // namespace passmint

#endif  // PASSMINT_SITES_HOST_NAME_H_
