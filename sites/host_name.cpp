// SPDX-License-Identifier: ISC
#include "sites/host_name.h"

#include <algorithm>

#include "text/views.h"

namespace passmint {
namespace {

// DNS's limit on a part between dots (a label).
constexpr std::size_t longest_label = 63;
// Compared with the byte as unsigned char: where plain char is signed, the bytes of "ü" are
// negative and would slip under the limit.
constexpr unsigned char ascii_limit = 0x80;

// These messages are views of string literals, so a caller may keep a returned one for the whole
// run.
constexpr std::string_view names_no_host = "it names no host";
constexpr std::string_view not_ascii =
    "give the host name in ASCII, an international one as its punycode "
    "(xn--...)";
constexpr std::string_view holds_space = "a host name holds no spaces";
constexpr std::string_view bad_character =
    "a host name holds only letters, digits, hyphens, underscores and dots";
constexpr std::string_view empty_label =
    "a host name has no empty part between dots";
constexpr std::string_view long_label =
    "a part of a host name between dots is at most 63 characters long";
constexpr std::string_view long_name =
    "a host name is at most 253 characters long";
constexpr std::string_view bad_port = "the port must be a number";
constexpr std::string_view bad_address =
    "an IPv6 address in brackets holds only hexadecimal digits, colons and "
    "dots";

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The range '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage return.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool all_digits(std::string_view text) {
  // all_of is true of an empty range, hence the separate test for empty text.
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// A URL's scheme: a letter, then letters, digits, '+', '-' and '.'.
bool is_scheme(std::string_view text) {
  return !text.empty() && is_letter(text.front()) &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return is_letter(c) || is_digit(c) || c == '+' || c == '-' ||
                  c == '.';
         });
}

// The authority of a URL (what lies between "scheme://" and the path), or
// all of a bare host name, with its port.
std::string_view authority_of(std::string_view given) {
  const std::size_t scheme_end = given.find("://");
  if (scheme_end != std::string_view::npos &&
      is_scheme(part_of(given, 0, scheme_end))) {
    given.remove_prefix(scheme_end + 3);
  } else if (begins_with(given, "//")) {
    given.remove_prefix(2);
  }
  // Cut before '@' is looked for, so that the one in "example.com/@user" is not taken for the end
  // of user information.
  given = part_of(given, 0, given.find_first_of("/?#"));
  // The last '@' counts: "a@b@host" leaves "host".
  const std::size_t user_end = given.rfind('@');
  if (user_end != std::string_view::npos) {
    given.remove_prefix(user_end + 1);
  }
  return given;
}

// Why `name`, which is not an address in brackets, is no host name, or
// nothing.
std::string_view problem_of_name(std::string_view name) {
  // A pass of its own over the whole name, so that a non-ASCII letter gets the punycode hint even
  // when a space or another refused character precedes it.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= ascii_limit) {
      return not_ascii;
    }
  }
  for (const char c : name) {
    if (is_space(c)) {
      return holds_space;
    }
    if (!is_letter(c) && !is_digit(c) && c != '-' && c != '_' && c != '.') {
      return bad_character;
    }
  }
  if (name.size() > longest_host_name) {
    return long_name;
  }
  std::size_t label_start = 0;
  // Runs one past the last character, so that the end of the name closes its last label as a dot
  // would. In "a..b" the dot at 1 sets label_start to 2, and the dot at 2 then finds an empty
  // label.
  for (std::size_t at = 0; at <= name.size(); ++at) {
    if (at < name.size() && name[at] != '.') {
      continue;
    }
    if (at == label_start) {
      return empty_label;
    }
    if (at - label_start > longest_label) {
      return long_label;
    }
    label_start = at + 1;
  }
  return {};
}

std::string_view problem_of_address(std::string_view address) {
  // The caller passes both brackets, so the size is at least 2 and the subtraction cannot wrap:
  // "[::1]" gives "::1".
  const std::string_view inside = part_of(address, 1, address.size() - 2);
  const bool well_formed =
      inside.find(':') != std::string_view::npos &&
      std::all_of(inside.begin(), inside.end(), [](char c) {
        return is_hex_digit(c) || c == ':' || c == '.';
      });
  return well_formed ? std::string_view() : bad_address;
}

}  // namespace

// Splits the authority into name and port, checks both, and writes to `host` only after the last
// check, so a failure leaves it empty.
std::string_view read_host_name(std::string_view given, host_name& host) {
  host = {};
  const std::string_view authority = authority_of(given);
  std::string_view name = authority;
  std::string_view port;
  const bool bracketed = begins_with(authority, "[");
  // An address has colons of its own, so its end is the bracket: "[::1]:8443" splits into "[::1]"
  // and ":8443".
  const std::size_t name_end =
      bracketed ? authority.find(']') : authority.find(':');
  if (bracketed && name_end == std::string_view::npos) {
    return bad_address;
  }
  if (name_end != std::string_view::npos) {
    name = part_of(authority, 0, name_end + (bracketed ? 1 : 0));
    port = part_of(authority, name.size());
  }
  // "host:" has an empty port, which a URL may; "[::1]x" has no port.
  if (!port.empty() && (port.front() != ':' ||
                        (port.size() > 1 && !all_digits(part_of(port, 1))))) {
    return bad_port;
  }
  // Done once the port is off, so "example.com.:443" loses its dot too. Just one goes:
  // "example.com.." still fails for its empty label, and "." is left empty and names no host.
  if (!bracketed && !name.empty() && name.back() == '.') {
    name.remove_suffix(1);  // the root of DNS, which every name ends at
  }
  if (name.empty()) {
    return names_no_host;
  }
  const std::string_view problem =
      bracketed ? problem_of_address(name) : problem_of_name(name);
  if (!problem.empty()) {
    return problem;
  }
  // Keeps the copy below within the fixed array; problem_of_name() has already held other names to
  // that length.
  if (name.size() > host.text.size()) {
    return long_name;  // an address in brackets
  }
  std::transform(name.begin(), name.end(), host.text.begin(), lowered);
  host.size = name.size();
  host.is_address = bracketed || all_digits(part_of(name, name.rfind('.') + 1));
  return {};
}

}  // namespace passmint
