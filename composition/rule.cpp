// SPDX-License-Identifier: ISC
#include "composition/rule.h"

#include <cstring>

#include "text/code_points.h"
#include "text/views.h"

namespace passmint {

// Strikes left-out characters from a parsed rule, works out the password lengths the rule allows,
// and words the problem when it cannot be met. A problem is text in a fixed buffer, built up piece
// by piece, and what no longer fits is cut off silently. An empty problem means success. Since
// lengths_of counts the pool that leave_out shrinks, leave_out has to come first.
void append(rule_problem& problem, std::string_view text) {
  const std::size_t room = problem.text.size() - problem.length;
  const std::size_t taken = text.size() < room ? text.size() : room;
  if (taken > 0) {
    std::memcpy(problem.text.data() + problem.length, text.data(), taken);
    problem.length += taken;
  }
}

void append_shown(rule_problem& problem, std::string_view text) {
  // As the command line quotes its arguments: a control, a bidi override
  // or a stray byte of a rule (a site's list is outside input) must not act
  // on the terminal.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = part_of(text, at);
    const std::size_t size =
        utf8_sequence_size(static_cast<unsigned char>(rest.front()));
    // A size of 0 still takes one byte, so the loop always moves on.
    const std::string_view sequence = part_of(rest, 0, size > 0 ? size : 1);
    if (at + sequence.size() > longest_shown) {
      break;
    }
    // Comparing the sizes first keeps a sequence cut short by the end of the text away from
    // decode_utf8.
    const bool printable =
        sequence.size() == size && is_printable(decode_utf8(sequence));
    append(problem, printable ? sequence : std::string_view("?"));
    // After a '?' only one byte is skipped, so a good character right behind a stray lead byte is
    // still shown.
    at += printable ? sequence.size() : 1;
  }
  append(problem, at < text.size() ? "..." : "");
}

void append_quoted(rule_problem& problem, std::string_view text) {
  append(problem, "'");
  append_shown(problem, text);
  append(problem, "'");
}

void append_number(rule_problem& problem, std::uint64_t number) {
  // The largest 64-bit number, 18446744073709551615, has 20 digits.
  constexpr std::size_t most_digits = 20;
  std::array<char, most_digits> digits{};
  std::size_t start = digits.size();
  // Digits are filled in from the back, 407 as 7, 0, 4; testing at the end makes 0 come out as
  // "0".
  do {
    digits[--start] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  append(problem, part_of({digits.data(), digits.size()}, start));
}

rule_problem leave_out(parsed_rule& rule, std::string_view characters) {
  const char_set left_out = common(set_of(characters), usable_characters);
  rule_problem problem;
  rule.pool = without(rule.pool, left_out);
  for (std::size_t i = 0; i < rule.required_count; ++i) {
    requirement& required = rule.required[i];
    required.characters = without(required.characters, left_out);
    // Only the first emptied requirement is reported, but the loop goes on, so the rule is fully
    // reduced even when a problem is returned.
    if (is_empty(required.characters) && problem.empty()) {
      append(problem, "every character of '");
      append(problem, required.text());
      append(problem, "', which the rules require, is left out");
    }
  }
  return problem;
}

// Sets `lengths` only when no problem is found. A max_length of 0 means no maximum.
rule_problem lengths_of(const parsed_rule& rule, rule_lengths& lengths) {
  rule_problem problem;
  const std::uint32_t pool = static_cast<std::uint32_t>(size_of(rule.pool));
  const auto shortest = static_cast<std::uint32_t>(shortest_rule_length);
  if (rule.max_length != 0 && rule.max_length < shortest) {
    append(problem, "maxlength ");
    append_number(problem, rule.max_length);
    append(problem, " is below 4, the length of the shortest password");
  } else if (rule.max_length != 0 && rule.min_length > rule.max_length) {
    append(problem, "minlength ");
    append_number(problem, rule.min_length);
    append(problem, " is above maxlength ");
    append_number(problem, rule.max_length);
  } else if (pool < shortest || pool < rule.min_length) {
    append(problem, "the rules allow only ");
    append_number(problem, pool);
    append(problem, pool == 1 ? " character" : " characters");
    if (rule.min_length > shortest) {
      append(problem, ", fewer than minlength ");
      append_number(problem, rule.min_length);
    } else {
      append(problem, ", fewer than the 4 of the shortest password");
    }
  } else {
    // The pool's size caps the length too: minlength 6, no maximum and 10 characters give 6 to 10.
    // The checks above ensure shortest <= longest.
    const std::uint32_t longest =
        rule.max_length != 0 && rule.max_length < pool ? rule.max_length : pool;
    lengths.shortest = static_cast<int>(
        rule.min_length > shortest ? rule.min_length : shortest);
    lengths.longest = static_cast<int>(longest);
  }
  return problem;
}

int default_length_in(const rule_lengths& lengths, int preferred) {
  if (preferred < lengths.shortest) {
    return lengths.shortest;
  }
  return preferred > lengths.longest ? lengths.longest : preferred;
}

}  // namespace passmint
