// SPDX-License-Identifier: ISC
#include "composition/rule_text.h"

#include <cstring>

#include "text/views.h"

namespace passmint {
namespace {

// The language's white space.
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// What property and class names are made of.
constexpr bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct named_class {
  std::string_view name;  // lowercase: a rule may write it in any case
  char_set characters;
};

// `unicode` is anything at all: of that, passmint uses what printable ASCII
// holds, as it does of ascii-printable.
constexpr std::array<named_class, 6> named_classes{{
    {"upper", codes_from('A', 'Z')},
    {"lower", codes_from('a', 'z')},
    {"digit", codes_from('0', '9')},
    {"special", united(united(codes_from(' ', '/'), codes_from(':', '@')),
                       united(codes_from('[', '`'), codes_from('{', '~')))},
    {"ascii-printable", codes_from(' ', '~')},
    {"unicode", codes_from(' ', '~')},
}};

enum class property_kind {
  required,
  allowed,
  min_length,
  max_length,
  max_consecutive,
  max_repeating,
  max_sequential,
};

struct property_name {
  std::string_view name;
  property_kind kind;
};

constexpr std::array<property_name, 7> property_names{{
    {"required", property_kind::required},
    {"allowed", property_kind::allowed},
    {"minlength", property_kind::min_length},
    {"maxlength", property_kind::max_length},
    {"max-consecutive", property_kind::max_consecutive},
    {"max-repeating", property_kind::max_repeating},
    {"max-sequential", property_kind::max_sequential},
}};

// A number larger than this is read as this: any length or limit above 94
// already means the same.
constexpr std::uint64_t largest_number = 0xFFFFFFFFU;

// The place of the reading in the rule, the first problem found, and what
// the properties have said so far.
struct rule_reader {
  std::string_view text;
  std::size_t at = 0;
  rule_problem problem;
  parsed_rule& rule;
  bool pool_given = false;  // an allowed or a required property was read
  char_set allowed;         // what they allow, the space included
};

[[nodiscard]] bool at_end(const rule_reader& r) {
  return r.at >= r.text.size();
}
[[nodiscard]] char here(const rule_reader& r) { return r.text[r.at]; }

void skip_space(rule_reader& r) {
  while (!at_end(r) && is_space(here(r))) {
    ++r.at;
  }
}

// The text from `start` to where the reading is.
[[nodiscard]] std::string_view read_since(const rule_reader& r,
                                          std::size_t start) {
  return part_of(r.text, start, r.at - start);
}

// What a problem quotes of the text at the reading: one ',' or ';', or what
// runs up to white space, ',' or ';'.
[[nodiscard]] std::string_view token_here(const rule_reader& r) {
  const std::string_view rest = part_of(r.text, r.at);
  std::size_t size = 0;
  while (size < rest.size() && !is_space(rest[size]) && rest[size] != ',' &&
         rest[size] != ';') {
    ++size;
  }
  return part_of(rest, 0, size == 0 ? 1 : size);
}

// Sets the problem, `before` and `quoted` in quotes and `after`, and
// returns false, for a caller to return.
bool fail(rule_reader& r, std::string_view before, std::string_view quoted,
          std::string_view after = "") {
  append(r.problem, before);
  append_quoted(r.problem, quoted);
  append(r.problem, after);
  return false;
}

bool same_ignoring_case(std::string_view written, std::string_view name) {
  if (written.size() != name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = written[i];
    const char lowered =
        c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lowered != name[i]) {
      return false;
    }
  }
  return true;
}

[[nodiscard]] std::string_view read_name(rule_reader& r) {
  const std::size_t start = r.at;
  while (!at_end(r) && is_name_character(here(r))) {
    ++r.at;
  }
  return read_since(r, start);
}

// A class written `[...]` at the reading, its characters into
// `characters`. Its first ']' ends it, or with "]]" the second, the first
// being a member; a '-' is a member only as the first, since the language
// has no ranges. What is not printable ASCII is no member.
bool read_custom_class(rule_reader& r, char_set& characters) {
  const std::size_t start = r.at;
  std::size_t close = start + 1;
  while (close < r.text.size() && r.text[close] != ']') {
    ++close;
  }
  if (close == r.text.size()) {
    return fail(r, "", part_of(r.text, start), " has no closing ']'");
  }
  const bool bracket_member =
      close + 1 < r.text.size() && r.text[close + 1] == ']';
  const std::size_t end = bracket_member ? close + 1 : close;
  r.at = end + 1;
  const std::string_view written = read_since(r, start);
  const std::string_view members = part_of(r.text, start + 1, end - start - 1);
  if (members.empty()) {
    return fail(r, "", written, " is an empty class");
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    const char c = members[i];
    if (c == '-' && i > 0) {
      return fail(r, "'-' may stand only first in a class, not as in ", written,
                  " (there are no ranges)");
    }
    if (c >= ' ' && c <= '~') {
      insert(characters, c);
    }
  }
  return true;
}

// The classes of a required or allowed property named `name`, from the
// reading, where a value starts, up to ';' or the end; their characters
// into `characters`.
bool read_classes(rule_reader& r, std::string_view name,
                  std::size_t property_start, char_set& characters) {
  for (;;) {
    const std::size_t start = r.at;
    if (is_name_character(here(r))) {
      const std::string_view written = read_name(r);
      const named_class* found = nullptr;
      for (const named_class& each : named_classes) {
        if (same_ignoring_case(written, each.name)) {
          found = &each;
        }
      }
      if (found == nullptr) {
        return fail(r, "unknown class ", written);
      }
      characters = united(characters, found->characters);
    } else if (here(r) == '[') {
      if (!read_custom_class(r, characters)) {
        return false;
      }
    } else {
      append(r.problem, "'");
      append(r.problem, name);
      return fail(r, ":' takes a class name or '[...]', not ", token_here(r));
    }
    const std::string_view written = read_since(r, start);
    skip_space(r);
    if (at_end(r) || here(r) == ';') {
      return true;
    }
    if (here(r) == ',') {
      ++r.at;
      const std::string_view before_comma = read_since(r, property_start);
      skip_space(r);
      if (at_end(r) || here(r) == ';' || here(r) == ',') {
        return fail(r, "", before_comma, " has no class after its ','");
      }
      continue;
    }
    if (is_name_character(here(r)) || here(r) == '[') {
      return fail(r, "missing ',' before ", token_here(r));
    }
    append(r.problem, "unexpected ");
    append_quoted(r.problem, token_here(r));
    return fail(r, " after ", written);
  }
}

// A number from the reading, which ';' or the end must follow directly.
bool read_number(rule_reader& r, std::string_view name,
                 std::size_t property_start, std::uint32_t& number) {
  if (!is_digit(here(r))) {
    append(r.problem, "'");
    append(r.problem, name);
    return fail(r, ":' takes a number, not ", token_here(r));
  }
  std::uint64_t value = 0;
  while (!at_end(r) && is_digit(here(r))) {
    value = value * 10 + static_cast<std::uint64_t>(here(r) - '0');
    value = value < largest_number ? value : largest_number;
    ++r.at;
  }
  number = static_cast<std::uint32_t>(value);
  if (at_end(r) || here(r) == ';') {
    return true;
  }
  const std::string_view written = read_since(r, property_start);
  append_quoted(r.problem, written);
  append(r.problem, " must be followed directly by ';' or the end, not by ");
  if (is_space(here(r))) {
    append(r.problem, here(r) == ' ' ? "a space" : "white space");
    return false;
  }
  return fail(r, "", token_here(r));
}

// The smaller of two limits, where 0 is none.
std::uint32_t tighter(std::uint32_t limit, std::uint32_t other) {
  return limit == 0 || (other != 0 && other < limit) ? other : limit;
}

// Adds the set of a required property, whose value the reading has just
// read from `value_start`, unless the rule requires it already.
bool add_requirement(rule_reader& r, std::size_t value_start,
                     const char_set& characters) {
  parsed_rule& rule = r.rule;
  const char_set usable = common(characters, usable_characters);
  std::size_t value_end = r.at;
  while (value_end > value_start && is_space(r.text[value_end - 1])) {
    --value_end;
  }
  rule_problem shown;
  append_shown(shown, part_of(r.text, value_start, value_end - value_start));
  if (is_empty(usable)) {
    append(r.problem, "'required: ");
    append(r.problem, shown.view());
    append(r.problem,
           "' holds none of the characters passmint uses (printable ASCII "
           "but the space)");
    return false;
  }
  for (std::size_t i = 0; i < rule.required_count; ++i) {
    if (rule.required[i].characters == usable) {
      return true;
    }
  }
  if (rule.required_count == rule.required.size()) {
    append(r.problem, "the rules require more than ");
    append_number(r.problem, most_written_requirements);
    append(r.problem, " different sets");
    return false;
  }
  requirement& added = rule.required[rule.required_count++];
  added.characters = usable;
  std::memcpy(added.written.data(), shown.text.data(), shown.length);
  added.written_length = shown.length;
  return true;
}

// One property from the reading, which is at a name character, up to ';'
// or the end.
bool read_property(rule_reader& r) {
  const std::size_t start = r.at;
  const std::string_view name = read_name(r);
  const property_name* found = nullptr;
  for (const property_name& each : property_names) {
    if (name == each.name) {
      found = &each;
    }
  }
  if (found == nullptr) {
    return fail(r, "unknown property ", name);
  }
  if (at_end(r) || here(r) != ':') {
    return fail(r, "", name, " must be followed directly by ':'");
  }
  ++r.at;
  const std::string_view name_and_colon = read_since(r, start);
  skip_space(r);
  if (at_end(r) || here(r) == ';') {
    return fail(r, "", name_and_colon, " has no value");
  }
  parsed_rule& rule = r.rule;
  const std::size_t value_start = r.at;
  char_set characters;
  std::uint32_t number = 0;
  switch (found->kind) {
    case property_kind::required:
      r.pool_given = true;
      if (!read_classes(r, name, start, characters)) {
        return false;
      }
      r.allowed = united(r.allowed, characters);
      return add_requirement(r, value_start, characters);
    case property_kind::allowed:
      r.pool_given = true;
      if (!read_classes(r, name, start, characters)) {
        return false;
      }
      r.allowed = united(r.allowed, characters);
      return true;
    default:
      break;
  }
  if (!read_number(r, name, start, number)) {
    return false;
  }
  switch (found->kind) {
    case property_kind::min_length:
      rule.min_length = number > rule.min_length ? number : rule.min_length;
      break;
    case property_kind::max_length:
      rule.max_length = tighter(rule.max_length, number);
      break;
    case property_kind::max_consecutive:
      // Both readings of it at once, which satisfies either.
      rule.max_repeating = tighter(rule.max_repeating, number);
      rule.max_sequential = tighter(rule.max_sequential, number);
      break;
    case property_kind::max_repeating:
      rule.max_repeating = tighter(rule.max_repeating, number);
      break;
    default:
      rule.max_sequential = tighter(rule.max_sequential, number);
      break;
  }
  return true;
}

// The properties, separated by ';', with white space around, and a ';' at
// the end or not.
bool read_properties(rule_reader& r) {
  skip_space(r);
  if (!at_end(r) && here(r) == ';') {
    // No property, then one ';': nothing asked, as the grammar has it.
    ++r.at;
    skip_space(r);
    return at_end(r) ||
           fail(r, "the rules begin with ", ";", ", before any property");
  }
  while (!at_end(r)) {
    if (!is_name_character(here(r))) {
      return fail(r, "expected a property name, not ", token_here(r));
    }
    if (!read_property(r)) {
      return false;
    }
    if (at_end(r)) {
      break;
    }
    const std::size_t separator = r.at;  // the ';' that ends it
    ++r.at;
    skip_space(r);
    if (!at_end(r) && here(r) == ';') {
      ++r.at;
      return fail(r, "", read_since(r, separator), " holds no property");
    }
  }
  return true;
}

}  // namespace

rule_problem parse_rule(std::string_view text, parsed_rule& rule) {
  rule = parsed_rule{};
  rule_reader r{text, 0, {}, rule, false, {}};
  if (read_properties(r)) {
    rule.pool =
        r.pool_given ? common(r.allowed, usable_characters) : usable_characters;
    if (is_empty(rule.pool)) {
      append(r.problem,
             "the rules allow none of the characters passmint uses "
             "(printable ASCII but the space)");
    }
  }
  return r.problem;
}

}  // namespace passmint
