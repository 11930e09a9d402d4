// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_RULE_REFERENCE_H_
#define PASSMINT_TESTS_RULE_REFERENCE_H_

// A reading of the password-rules language of the tests' and fuzzers' own,
// sharing no code with composition/: it takes a rule as the language
// describes it, leniently (it is given only rules that parse_rule took),
// and says what keeps a password from fitting it. Strings and vectors
// throughout; it is not the program.

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace passmint {

struct reference_rule {
  std::string allowed;                // the pool, in code order
  std::vector<std::string> required;  // each a set, in code order
  unsigned min_length = 0;            // 0: none, as for the others
  unsigned max_length = 0;
  unsigned max_repeating = 0;
  unsigned max_sequential = 0;
};

// The characters of a class as the rule writes it (`digit`, `[-ab]]`),
// the space and what is not printable ASCII left out.
inline std::string reference_class(const std::string& written) {
  std::string lowered;
  for (const char c : written) {
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::string characters;
  const auto codes = [&characters](int first, int last) {
    for (int c = first; c <= last; ++c) {
      characters += static_cast<char>(c);
    }
  };
  if (lowered == "upper") {
    codes('A', 'Z');
  } else if (lowered == "lower") {
    codes('a', 'z');
  } else if (lowered == "digit") {
    codes('0', '9');
  } else if (lowered == "special") {
    codes('!', '/');
    codes(':', '@');
    codes('[', '`');
    codes('{', '~');
  } else if (lowered == "ascii-printable" || lowered == "unicode") {
    codes('!', '~');
  } else {
    // [...]: what lies between the brackets.
    for (const char c : written.substr(1, written.size() - 2)) {
      if (c > ' ' && c <= '~') {
        characters += c;
      }
    }
  }
  return characters;
}

// The union of two sets, in code order, each character once.
inline std::string reference_union(std::string a, const std::string& b) {
  a += b;
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

// Cuts `text` at `separator` where it stands outside a [...] class.
inline std::vector<std::string> reference_split(std::string_view text,
                                                char separator) {
  std::vector<std::string> parts(1);
  bool in_class = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_class && c == ']') {
      const bool doubled = i + 1 < text.size() && text[i + 1] == ']';
      parts.back() += doubled ? "]]" : "]";
      i += doubled ? 1 : 0;
      in_class = false;
      continue;
    }
    if (!in_class && c == separator) {
      parts.emplace_back();
      continue;
    }
    in_class = in_class || c == '[';
    parts.back() += c;
  }
  return parts;
}

inline std::string reference_trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r\f");
  const auto last = text.find_last_not_of(" \t\n\r\f");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

inline std::optional<reference_rule> read_reference_rule(
    std::string_view text) {
  reference_rule rule;
  bool pool_given = false;
  const auto tighter = [](unsigned& limit, unsigned value) {
    if (value != 0 && (limit == 0 || value < limit)) {
      limit = value;
    }
  };
  for (const std::string& part : reference_split(text, ';')) {
    const std::string property = reference_trimmed(part);
    if (property.empty()) {
      continue;
    }
    const auto colon = property.find(':');
    if (colon == std::string::npos) {
      return std::nullopt;
    }
    const std::string name = property.substr(0, colon);
    const std::string value = reference_trimmed(property.substr(colon + 1));
    if (name == "required" || name == "allowed") {
      pool_given = true;
      std::string characters;
      for (const std::string& each : reference_split(value, ',')) {
        characters = reference_union(characters,
                                     reference_class(reference_trimmed(each)));
      }
      rule.allowed = reference_union(rule.allowed, characters);
      if (name == "required" &&
          std::find(rule.required.begin(), rule.required.end(), characters) ==
              rule.required.end()) {
        rule.required.push_back(characters);
      }
      continue;
    }
    unsigned long long read = 0;
    for (const char digit : value) {
      read = std::min(read * 10 + static_cast<unsigned>(digit - '0'),
                      0xFFFFFFFFULL);
    }
    const auto number = static_cast<unsigned>(read);
    if (name == "minlength") {
      rule.min_length = std::max(rule.min_length, number);
    } else if (name == "maxlength") {
      tighter(rule.max_length, number);
    } else if (name == "max-repeating") {
      tighter(rule.max_repeating, number);
    } else if (name == "max-sequential") {
      tighter(rule.max_sequential, number);
    } else if (name == "max-consecutive") {
      tighter(rule.max_repeating, number);
      tighter(rule.max_sequential, number);
    } else {
      return std::nullopt;
    }
  }
  if (!pool_given) {
    rule.allowed = reference_class("ascii-printable");
  }
  return rule;
}

// The shortest and longest passwords of `rule`.
inline unsigned reference_shortest(const reference_rule& rule) {
  return std::max(4U, rule.min_length);
}
inline unsigned reference_longest(const reference_rule& rule) {
  const auto pool = static_cast<unsigned>(rule.allowed.size());
  return rule.max_length != 0 ? std::min(rule.max_length, pool) : pool;
}

// What keeps `password` from fitting `rule`, or "" when nothing does.
inline std::string reference_flaw(const reference_rule& rule,
                                  std::string_view password,
                                  bool letter_first = false) {
  if (password.size() < reference_shortest(rule) ||
      password.size() > reference_longest(rule)) {
    return "a length outside the rule's";
  }
  for (std::size_t i = 0; i < password.size(); ++i) {
    if (rule.allowed.find(password[i]) == std::string::npos) {
      return "a character the rule does not allow";
    }
    if (password.find(password[i]) != i) {
      return "a character twice";
    }
  }
  for (const std::string& set : rule.required) {
    if (password.find_first_of(set) == std::string_view::npos) {
      return "no character of [" + set + "]";
    }
  }
  if (letter_first &&
      std::isalpha(static_cast<unsigned char>(password[0])) == 0) {
    return "no letter first";
  }
  // Runs of one character, and of characters that step up or down by one
  // within a-z, A-Z or 0-9.
  const auto same_range = [](char a, char b) {
    for (const std::string_view range : {"az", "AZ", "09"}) {
      if (a >= range[0] && a <= range[1] && b >= range[0] && b <= range[1]) {
        return true;
      }
    }
    return false;
  };
  unsigned repeated = 1;
  unsigned sequence = 1;
  int step = 0;
  for (std::size_t i = 1; i < password.size(); ++i) {
    const int next = password[i] - password[i - 1];
    repeated = next == 0 ? repeated + 1 : 1;
    const bool stepped =
        (next == 1 || next == -1) && same_range(password[i], password[i - 1]);
    sequence = stepped ? (next == step ? sequence + 1 : 2) : 1;
    step = stepped ? next : 0;
    if (rule.max_repeating != 0 && repeated > rule.max_repeating) {
      return "a character repeated too often in a row";
    }
    if (rule.max_sequential != 0 && sequence > rule.max_sequential) {
      return "a sequence too long";
    }
  }
  return "";
}

// Calls `each` with every string of n distinct characters of `pool`.
inline void for_each_arrangement(
    const std::string& pool, std::size_t n,
    const std::function<void(const std::string&)>& each) {
  std::string string;
  std::vector<bool> used(pool.size());
  std::function<void()> extend = [&] {
    if (string.size() == n) {
      each(string);
      return;
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (!used[i]) {
        used[i] = true;
        string += pool[i];
        extend();
        string.pop_back();
        used[i] = false;
      }
    }
  };
  extend();
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_RULE_REFERENCE_H_
