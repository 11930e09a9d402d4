// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_PASSWORD_RULES_JSON_H_
#define PASSMINT_TESTS_PASSWORD_RULES_JSON_H_

// The tests' own reading of Apple's list of sites' password rules, sharing
// no code with sites/: enough of JSON for the list's shape; and where the
// tree finds the list, for the tests that read it when it is there.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace passmint {

// Reads the list's JSON: an object whose members are objects of strings
// (and of true and false). Returns each member's name and the string of
// its "password-rules", or nothing if the text is not of that shape.
struct json_reader {
  std::string_view text;
  std::size_t at = 0;

  void skip_space() {
    while (at < text.size() && std::string_view(" \t\r\n").find(text[at]) !=
                                   std::string_view::npos) {
      ++at;
    }
  }
  bool take(char c) {
    skip_space();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::optional<std::string> string() {
    if (!take('"')) {
      return std::nullopt;
    }
    std::string value;
    while (at < text.size() && text[at] != '"') {
      char c = text[at++];
      if (c == '\\' && at < text.size()) {
        const char escaped = text[at++];
        if (escaped == 'u') {
          // The list writes only ASCII this way.
          c = static_cast<char>(
              std::stoi(std::string(text.substr(at, 4)), nullptr, 16));
          at += 4;
        } else {
          c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
      }
      value += c;
    }
    ++at;
    return value;
  }
};

inline std::optional<std::vector<std::pair<std::string, std::string>>>
read_list(std::string_view text) {
  json_reader reader{text};
  std::vector<std::pair<std::string, std::string>> entries;
  if (!reader.take('{')) {
    return std::nullopt;
  }
  do {
    const std::optional<std::string> site = reader.string();
    if (!site || !reader.take(':') || !reader.take('{')) {
      return std::nullopt;
    }
    std::string rules;
    do {
      const std::optional<std::string> key = reader.string();
      if (!key || !reader.take(':')) {
        return std::nullopt;
      }
      reader.skip_space();
      if (text.substr(reader.at, 4) == "true") {
        reader.at += 4;
      } else if (text.substr(reader.at, 5) == "false") {
        reader.at += 5;
      } else if (const std::optional<std::string> value = reader.string()) {
        rules = *key == "password-rules" ? *value : rules;
      } else {
        return std::nullopt;
      }
    } while (reader.take(','));
    if (!reader.take('}')) {
      return std::nullopt;
    }
    entries.emplace_back(*site, rules);
  } while (reader.take(','));
  return reader.take('}') ? std::optional(entries) : std::nullopt;
}

// Where the tree finds the list: in the data beside the project's folder,
// or where PASSMINT_SHARED_DATA_DIR says.
inline std::string shared_site_list_path() {
  return std::string(PASSMINT_SHARED_DATA_DIR) + "/password-rules.json";
}

// The list's entries, read from `path`; nothing when it cannot be read.
inline std::optional<std::vector<std::pair<std::string, std::string>>>
read_list_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  return read_list(text.str());
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_PASSWORD_RULES_JSON_H_
