// SPDX-License-Identifier: ISC
#include "sites/site_list.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "sites/json_library.h"
#include "sites/site_places.h"
#include "text/code_points.h"
#include "text/views.h"

namespace passmint {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view rules_field = "password-rules";
constexpr std::string_view exact_field = "exact-domain-match-only";
// A key shown in a message is cut short after this many bytes.
constexpr std::size_t longest_key_shown = 64;
constexpr std::size_t message_size = 4096;

// The whole list; once it is parsed, the key and the rules that were found.
constinit std::array<char, site_list_limit> list_text{};
// A failure's text, or the note of an unknown site.
constinit std::array<char, message_size> message{};
constinit std::size_t message_length = 0;

void start_message() { message_length = 0; }

void add(std::string_view text) {
  const std::size_t room = message.size() - message_length;
  const std::size_t taken = text.size() < room ? text.size() : room;
  std::memcpy(message.data() + message_length, text.data(), taken);
  message_length += taken;
}

void add_number(std::size_t number) {
  std::array<char, sizeof "18446744073709551615"> digits{};
  const int size = std::snprintf(digits.data(), digits.size(), "%zu", number);
  add({digits.data(), size > 0 ? static_cast<std::size_t>(size) : 0});
}

// Adds text from the list or the environment, with every byte that is not
// part of a printable character shown as '?', so that nothing the file
// holds can act on the terminal; cut short after `longest` bytes.
void add_shown(std::string_view text,
               std::size_t longest = std::string_view::npos) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = part_of(text, at);
    const std::size_t size =
        utf8_sequence_size(static_cast<unsigned char>(rest.front()));
    const std::string_view sequence = part_of(rest, 0, size > 0 ? size : 1);
    if (at + sequence.size() > longest) {
      add("...");
      return;
    }
    const bool printable =
        sequence.size() == size && is_printable(decode_utf8(sequence));
    add(printable ? sequence : std::string_view("?"));
    at += printable ? sequence.size() : 1;
  }
}

failure message_failure() { return {{message.data(), message_length}, 0}; }

// "FILE" and what follows it.
failure about_file(std::string_view file, std::string_view what,
                   system_error error = 0) {
  start_message();
  add_shown(file);
  add(" ");
  add(what);
  return {{message.data(), message_length}, error};
}

// "FILE: the entry "KEY" " and what follows it.
failure about_entry(std::string_view file, std::string_view before_key,
                    std::string_view key, std::string_view after_key) {
  start_message();
  add_shown(file);
  add(": ");
  add(before_key);
  add("\"");
  add_shown(key, longest_key_shown);
  add("\"");
  add(after_key);
  return message_failure();
}

failure read_failure(std::string_view file, const failure& cause) {
  static_assert(site_list_limit == std::size_t{4} << 20U,
                "the message names the limit");
  if (cause.what == file_too_large) {
    return about_file(file,
                      "is larger than 4 MiB, too large for a list of sites' "
                      "password rules");
  }
  return about_file(file, cause.what, cause.error);
}

failure found_nowhere(const site_places& places) {
  const std::string_view line_end = console_line_end();
  start_message();
  add("found no list of sites' password rules");
  if (places.count == 0) {
    add(", and no place to look for one");
  } else {
    add(" at");
  }
  for (std::size_t i = 0; i < places.count; ++i) {
    add(line_end);
    add("  ");
    add_shown(places.paths[i]);
  }
  add(line_end);
  add("Save the file quirks/password-rules.json of Apple's repository");
  add(line_end);
  add("https://github.com/apple/password-manager-resources (MIT licence)");
  add(line_end);
  add(places.count == 0 ? "and name it with --site-rules=FILE."
                        : "as the first of these, or name it with "
                          "--site-rules=FILE.");
  return message_failure();
}

// Reads the list from `file`, or from the first default place that holds
// one, into list_text, and sets `used` to the file read.
failure read_list(const char* file, std::string_view& used, std::size_t& size) {
  if (file != nullptr) {
    used = file;
    const failure read = read_regular_file(file, list_text, size);
    return read.what.empty() ? failure{} : read_failure(used, read);
  }
  const site_places& places = default_site_places();
  for (std::size_t i = 0; i < places.count; ++i) {
    used = places.paths[i];
    const failure read = read_regular_file(places.paths[i], list_text, size);
    if (read.what == file_cannot_be_opened && is_missing_file(read.error)) {
      continue;
    }
    return read.what.empty() ? failure{} : read_failure(used, read);
  }
  return found_nowhere(places);
}

// Checks that `text` is UTF-8 and nests no deeper than the limit before
// the parser sees it: its recursion would otherwise take a stack as deep
// as the text wants. Strings are told apart so that the brackets in the
// rules do not count.
failure check_text(std::string_view file, std::string_view text,
                   std::size_t start) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t size = utf8_sequence_size(static_cast<unsigned char>(c));
    const std::string_view sequence = part_of(text, at, size);
    if (size == 0 || sequence.size() < size ||
        decode_utf8(sequence) == no_code_point) {
      start_message();
      add_shown(file);
      add(" is not UTF-8 at byte ");
      add_number(start + at + 1);
      return message_failure();
    }
    at += size;
    if (in_string) {
      in_string = escaped || c != '"';
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > site_list_depth_limit) {
        start_message();
        add_shown(file);
        add(" is not a list of sites' password rules: it nests deeper than ");
        add_number(site_list_depth_limit);
        add(" levels at byte ");
        add_number(start + at);
        return message_failure();
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

failure parse_failure(std::string_view file, const json_error_t& error,
                      std::size_t start) {
  const bool duplicate = json_error_code(&error) == json_error_duplicate_key;
  start_message();
  add_shown(file);
  add(duplicate ? " holds a key twice in one object" : " is not JSON");
  // A failure of the parser itself (no memory left) has no place.
  if (error.line >= 0) {
    add(duplicate ? ", at line " : ": at line ");
    add_number(static_cast<std::size_t>(error.line));
    // The byte order mark is a character of the first line.
    add(", column ");
    add_number(static_cast<std::size_t>(error.column) +
               (error.line == 1 && start > 0 ? 1 : 0));
    add(", byte ");
    add_number(start + static_cast<std::size_t>(error.position));
  }
  add(": ");
  add_shown({error.text, strnlen(error.text, sizeof error.text - 1)});
  return message_failure();
}

// Whether `a` and `b` are the same but for the case of ASCII letters.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  const auto lowered = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowered(a[i]) != lowered(b[i])) {
      return false;
    }
  }
  return true;
}

// How a key of the list reaches a host.
enum class key_reach { none, itself, domain_above };

key_reach reach_of(std::string_view key, std::string_view host) {
  if (key.size() > host.size() ||
      !same_ignoring_case(key, part_of(host, host.size() - key.size()))) {
    return key_reach::none;
  }
  if (key.size() == host.size()) {
    return key_reach::itself;
  }
  return host[host.size() - key.size() - 1] == '.' ? key_reach::domain_above
                                                   : key_reach::none;
}

// The entry of the list that a host finds, while the parsed list lives.
struct match {
  std::string_view key;
  const json_t* rules = nullptr;
};

// Checks every entry of the parsed list `sites` and finds the one that
// matches `host` best.
failure find_entry(const json_library& json, std::string_view file,
                   json_t* sites, const host_name& host, match& best) {
  if (!json_is_object(sites)) {
    return about_file(file,
                      "is not a list of sites' password rules: its top level "
                      "is not an object");
  }
  for (void* entry = json.json_object_iter(sites); entry != nullptr;
       entry = json.json_object_iter_next(sites, entry)) {
    const std::string_view key(json.json_object_iter_key(entry),
                               json.json_object_iter_key_len(entry));
    const json_t* value = json.json_object_iter_value(entry);
    if (!json_is_object(value)) {
      return about_entry(file, "the entry ", key, " is not an object");
    }
    const json_t* rules = json.json_object_get(value, rules_field.data());
    const json_t* exact = json.json_object_get(value, exact_field.data());
    if (rules == nullptr) {
      return about_entry(file, "the entry ", key, " has no \"password-rules\"");
    }
    if (!json_is_string(rules)) {
      return about_entry(file, "the \"password-rules\" of ", key,
                         " is not a string");
    }
    if (exact != nullptr && !json_is_boolean(exact)) {
      return about_entry(file, "the \"exact-domain-match-only\" of ", key,
                         " is neither true nor false");
    }
    const key_reach reach = reach_of(key, name_of(host));
    const bool matches = reach == key_reach::itself ||
                         (reach == key_reach::domain_above &&
                          !json_is_true(exact) && !host.is_address);
    if (!matches || (best.rules != nullptr && key.size() < best.key.size())) {
      continue;
    }
    if (best.rules != nullptr &&
        key.size() == best.key.size()) {  // the same but for case
      start_message();
      add_shown(file);
      add(": \"");
      add_shown(best.key, longest_key_shown);
      add("\" and \"");
      add_shown(key, longest_key_shown);
      add("\" name the same site");
      return message_failure();
    }
    best = {key, rules};
  }
  return {};
}

// Parses the list in list_text and finds the entry of `host`, whose key
// and rules it copies to the start of list_text: the parser's strings are
// no longer than the text that wrote them.
failure find_in_list(std::string_view file, std::string_view text,
                     std::size_t start, const host_name& host,
                     site_rules& found) {
  const json_library* json = nullptr;
  if (const failure loaded = load_json_library(json); !loaded.what.empty()) {
    return loaded;
  }
  // The hash tables' seed from the system's entropy, before the first
  // object is made, rather than from a read of /dev/urandom.
  std::size_t seed = 0;
  system_error ignored = 0;
  read_entropy({reinterpret_cast<unsigned char*>(&seed), sizeof seed}, ignored);
  json->json_object_seed(seed);
  json_error_t error{};
  json_t* sites =
      json->json_loadb(text.data(), text.size(),
                       JSON_REJECT_DUPLICATES | JSON_DECODE_ANY, &error);
  if (sites == nullptr) {
    return parse_failure(file, error, start);
  }
  match best;
  const failure checked = find_entry(*json, file, sites, host, best);
  if (checked.what.empty() && best.rules != nullptr) {
    const std::string_view rules(json->json_string_value(best.rules),
                                 json->json_string_length(best.rules));
    char* const domain = list_text.data();
    std::memcpy(domain, best.key.data(), best.key.size());
    std::memcpy(domain + best.key.size(), rules.data(), rules.size());
    found.known = true;
    found.domain = {domain, best.key.size()};
    found.rules = {domain + best.key.size(), rules.size()};
  }
  json->json_delete(sites);
  return checked;
}

}  // namespace

failure look_up_site(const char* file, const host_name& host,
                     site_rules& found) {
  found = {};
  std::size_t size = 0;
  if (const failure read = read_list(file, found.list, size);
      !read.what.empty()) {
    return read;
  }
  // RFC 8259 lets a parser pass over a byte order mark, as an editor on
  // Windows may write one.
  std::string_view text(list_text.data(), size);
  const std::size_t start =
      begins_with(text, byte_order_mark) ? byte_order_mark.size() : 0;
  text.remove_prefix(start);
  if (const failure checked = check_text(found.list, text, start);
      !checked.what.empty()) {
    return checked;
  }
  return find_in_list(found.list, text, start, host, found);
}

failure malformed_site_rules(const site_rules& found,
                             std::string_view problem) {
  const failure about =
      about_entry(found.list, "the \"password-rules\" of ", found.domain, ": ");
  add(problem);
  return {{message.data(), message_length}, about.error};
}

std::string_view unknown_site_note(const host_name& host) {
  start_message();
  add("no password rules are known for ");
  add(name_of(host));
  add(" (the list names only sites with unusual rules)");
  return {message.data(), message_length};
}

}  // namespace passmint
