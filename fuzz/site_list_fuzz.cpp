// SPDX-License-Identifier: ISC
// Reads an arbitrary host and an arbitrary list of sites' rules, and holds
// the result to what the command relies on: a host that is read is a
// lower-case name of the allowed characters; a site that is found is the
// host or a domain above it; a failure is text that nothing of the input
// can turn into terminal controls, and the parser never recurses deeper
// than the list's limit allows (AddressSanitizer would see the stack).
//
// The input is the host, a line end, and the list.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sites/host_name.h"
#include "sites/site_list.h"
#include "text/code_points.h"
#include "text/views.h"

namespace {

void check(bool holds, const char* what) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "site list: %s\n", what);
  std::abort();
}

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':' || c == '[' || c == ']';
}

// Whether every character of `text` is printable, but for the line ends
// of the list of places.
bool shows_no_controls(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n' || text[at] == '\r') {
      ++at;
      continue;
    }
    const std::size_t size =
        passmint::utf8_sequence_size(static_cast<unsigned char>(text[at]));
    const std::string_view sequence = passmint::part_of(text, at, size);
    if (size == 0 || sequence.size() < size ||
        !passmint::is_printable(passmint::decode_utf8(sequence))) {
      return false;
    }
    at += size;
  }
  return true;
}

// The list's file, one for each fuzzing process, there only during a
// look-up (libFuzzer ends its processes without running atexit's).
const std::string& list_path() {
  static const std::string path =
      "/tmp/passmint_site_list_fuzz_" + std::to_string(getpid()) + ".json";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view given = passmint::part_of(input, 0, line_end);
  const std::string_view list = line_end == std::string_view::npos
                                    ? std::string_view()
                                    : passmint::part_of(input, line_end + 1);

  passmint::host_name host;
  const std::string_view problem = passmint::read_host_name(given, host);
  if (!problem.empty()) {
    check(host.size == 0, "a refused host has a name");
    return 0;
  }
  const std::string_view name = passmint::name_of(host);
  check(!name.empty() && name.size() <= passmint::longest_host_name,
        "a host name of no or too many characters");
  for (const char c : name) {
    check(is_host_character(c), "a host name holds a character it may not");
  }

  std::FILE* file = std::fopen(list_path().c_str(), "wb");
  check(file != nullptr, "cannot write the list");
  std::fwrite(list.data(), 1, list.size(), file);
  std::fclose(file);
  passmint::site_rules found;
  const passmint::failure failed =
      passmint::look_up_site(list_path().c_str(), host, found);
  std::remove(list_path().c_str());
  if (!failed.what.empty()) {
    check(!found.known, "a failed look-up found a site");
    check(shows_no_controls(failed.what), "a failure shows a control");
    return 0;
  }
  if (!found.known) {
    return 0;
  }
  const std::string_view domain = found.domain;
  check(domain.size() <= name.size(), "the site found is longer than the host");
  const std::string_view tail =
      passmint::part_of(name, name.size() - domain.size());
  for (std::size_t i = 0; i < domain.size(); ++i) {
    check(lowered(domain[i]) == tail[i],
          "the site found does not end the host");
  }
  check(domain.size() == name.size() ||
            name[name.size() - domain.size() - 1] == '.',
        "the site found is not a domain of the host");
  return 0;
}
