// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_RULE_H_
#define PASSMINT_COMPOSITION_RULE_H_

// A rule in the password-rules language of browsers and password managers
// (`minlength: 8; required: lower; required: digit; allowed: [-_]`), read
// into the characters a password may use, the sets it must hit and its
// lengths; and what the command line does to a rule before passwords are
// fitted to it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

// A set of ASCII characters: bit c % 64 of word c / 64 stands for code c.
struct char_set {
  std::array<std::uint64_t, 2> words{};
  friend bool operator==(const char_set&, const char_set&) = default;
};

constexpr bool contains(const char_set& set, char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 128 && (set.words[code / 64] >> (code % 64) & 1U) != 0;
}

// Adds c, an ASCII character.
constexpr void insert(char_set& set, char c) {
  const auto code = static_cast<unsigned char>(c);
  set.words[code / 64] |= std::uint64_t{1} << (code % 64);
}

constexpr char_set united(const char_set& a, const char_set& b) {
  return {{a.words[0] | b.words[0], a.words[1] | b.words[1]}};
}
constexpr char_set common(const char_set& a, const char_set& b) {
  return {{a.words[0] & b.words[0], a.words[1] & b.words[1]}};
}
constexpr char_set without(const char_set& a, const char_set& b) {
  return {{a.words[0] & ~b.words[0], a.words[1] & ~b.words[1]}};
}
constexpr bool is_empty(const char_set& set) {
  return (set.words[0] | set.words[1]) == 0;
}
// Whether every character of `part` is in `whole`.
constexpr bool holds_all(const char_set& whole, const char_set& part) {
  return is_empty(without(part, whole));
}
constexpr std::size_t size_of(const char_set& set) {
  return static_cast<std::size_t>(std::popcount(set.words[0])) +
         static_cast<std::size_t>(std::popcount(set.words[1]));
}

// The characters of `text`, which are ASCII.
constexpr char_set set_of(std::string_view text) {
  char_set set;
  for (const char c : text) {
    insert(set, c);
  }
  return set;
}

// The characters with codes first to last.
constexpr char_set codes_from(int first, int last) {
  char_set set;
  for (int code = first; code <= last; ++code) {
    insert(set, static_cast<char>(code));
  }
  return set;
}

// What passmint puts into a password under a rule: printable ASCII without
// the space. The space and everything else a rule allows leave the pool.
inline constexpr char_set usable_characters = codes_from('!', '~');

// The letters, which --letter-first puts first.
inline constexpr char_set letter_characters =
    united(codes_from('a', 'z'), codes_from('A', 'Z'));

// The most different sets a rule may require, as written (identical ones
// count once).
inline constexpr std::size_t most_written_requirements = 32;
// A text quoted in a problem is cut short after this many bytes, and "..."
// follows; a required set's text is kept as a problem would show it.
inline constexpr std::size_t longest_shown = 40;
inline constexpr std::size_t requirement_text_size = longest_shown + 3;

// One `required` property: a password holds at least one of `characters`.
struct requirement {
  char_set characters;  // those passmint uses: within usable_characters
  // Its value as the rule writes it (`lower, digit`, `[-]`), as
  // append_shown shows it.
  std::array<char, requirement_text_size> written{};
  std::size_t written_length = 0;

  [[nodiscard]] std::string_view text() const {
    return {written.data(), written_length};
  }
};

// A rule as read: the pool, the sets a password must hit, and the limits,
// where 0 stands for none. With distinct characters no character repeats,
// so max_repeating limits nothing; it is kept as the rule says it.
struct parsed_rule {
  char_set pool;  // within usable_characters, holding every required set
  std::array<requirement, most_written_requirements> required{};
  std::size_t required_count = 0;
  std::uint32_t min_length = 0;
  std::uint32_t max_length = 0;
  std::uint32_t max_repeating = 0;   // identical characters in a row
  std::uint32_t max_sequential = 0;  // a run up or down by one (abc, 321)
  bool letter_first = false;         // --letter-first
};

inline constexpr std::size_t rule_problem_size = 200;

// What keeps a rule from making passwords: one line, no line end; empty when
// nothing does.
struct rule_problem {
  std::array<char, rule_problem_size> text{};
  std::size_t length = 0;

  [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
  [[nodiscard]] bool empty() const { return length == 0; }
};

// Adds `text` to a problem, cut short where the problem is full.
void append(rule_problem& problem, std::string_view text);
// Adds `text` cut short after 40 bytes with "...", each byte that is not
// part of a printable character shown as '?'; and the same in single quotes.
void append_shown(rule_problem& problem, std::string_view text);
void append_quoted(rule_problem& problem, std::string_view text);
void append_number(rule_problem& problem, std::uint64_t number);

// The rules of --no-symbols and --pin, and the lengths a password takes
// under a rule: at least 4, and 20 (6 for --pin) where none is given.
inline constexpr std::string_view no_symbols_rules =
    "required: lower; required: upper; required: digit";
inline constexpr std::string_view pin_rules = "allowed: digit";
inline constexpr int shortest_rule_length = 4;
inline constexpr int rules_default_length = 20;
inline constexpr int pin_default_length = 6;

// Takes `characters` (-x, and -B's similar_characters) out of the pool and
// of every required set; a problem names the first set left empty.
rule_problem leave_out(parsed_rule& rule, std::string_view characters);

// The lengths a password may have under `rule`: from the larger of 4 and
// minlength to the smallest of maxlength and the pool's size.
struct rule_lengths {
  int shortest = shortest_rule_length;
  int longest = shortest_rule_length;
};

// The lengths of `rule` into `lengths`, or the bound that leaves none.
rule_problem lengths_of(const parsed_rule& rule, rule_lengths& lengths);

// `preferred` brought into `lengths`.
int default_length_in(const rule_lengths& lengths,
                      int preferred = rules_default_length);

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_RULE_H_
