// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SITES_SITE_LIST_H_
#define PASSMINT_SITES_SITE_LIST_H_

// The list of websites' password rules that --site reads: Apple's
// quirks/password-rules.json, which the user keeps and passmint reads at
// run time (it ships no copy). A JSON object whose keys are domains, each
// mapped to {"password-rules": RULES} and, at will,
// "exact-domain-match-only": true.

#include <cstddef>
#include <string_view>

#include "sites/host_name.h"
#include "system/system.h"

namespace passmint {

// The largest list read: the whole of it is held at once, and Apple's
// is 64 KiB.
inline constexpr std::size_t site_list_limit = std::size_t{4} << 20U;

// The deepest nesting of arrays and objects read: the list needs two
// levels, and the parser's stack grows with each.
inline constexpr std::size_t site_list_depth_limit = 32;

// What the list says of a host.
struct site_rules {
  std::string_view list;    // the file read
  bool known = false;       // whether an entry of the list matched the host
  std::string_view domain;  // the key that matched, as the list writes it
  std::string_view rules;   // its "password-rules", unchecked
};

// Reads the list from `file`, or, when it is nullptr, from the first of
// the default places that holds one (site_places.h), and looks `host` up
// in it as browsers do: a key matches its domain and every domain below
// it, unless its entry says "exact-domain-match-only": true; letters match
// whatever their case; the longest key that matches wins. Fails when the
// list is found nowhere (the message lists the places and says where to
// get it), cannot be read, or is not such a list: not a regular file,
// larger than site_list_limit, not UTF-8, not JSON (the message gives the
// place), nested deeper than site_list_depth_limit, a key twice in one
// object, two keys that match the host alike, a top level that is not an
// object, an entry that is not an object, lacks "password-rules" or holds
// one that is not a string, or an "exact-domain-match-only" that is not a
// boolean. The texts of the result and of a failure last until the next
// call.
failure look_up_site(const char* file, const host_name& host,
                     site_rules& found);

// The failure of the rules that `found` holds, which are malformed as
// `problem` says: "FILE: the "password-rules" of "KEY": PROBLEM". It lasts
// until the next call.
failure malformed_site_rules(const site_rules& found, std::string_view problem);

// The line that says a host is not on the list, without a line end, to go
// on standard error before the standard password: "no password rules are
// known for HOST (the list names only sites with unusual rules)". It lasts
// until the next call.
std::string_view unknown_site_note(const host_name& host);

}  // namespace passmint

#endif  // PASSMINT_SITES_SITE_LIST_H_
