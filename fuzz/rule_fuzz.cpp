// SPDX-License-Identifier: ISC
// Reads arbitrary text as a rule in the password-rules language and holds
// the outcome to what the rest of passmint relies on: either a rule whose
// pool and required sets are what the tests' own reading makes of the same
// text, whose lengths are sound, and whose passwords fit it; or one problem
// on one line, of a known form, that shows no control character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "composition/keystream_generator.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "tests/rule_reference.h"

namespace {

using namespace passmint;

// Aborting is how a failed check becomes a crash the fuzzer records with its input. The text is
// printed by its size because a string_view need not end in a NUL.
void check(bool holds, const char* what, std::string_view text) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "rule: %s: '%.*s'\n", what,
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// The problems the parser and the drawer can report, '*' standing for any
// text (a quoted part of the rule, a number).
constexpr std::array problem_forms{
    std::string_view("unknown property '*'"),
    std::string_view("'*' must be followed directly by ':'"),
    std::string_view("'*' has no value"),
    std::string_view("'*' must be followed directly by ';' or the end, not "
                     "by *"),
    std::string_view("'*:' takes a number, not '*'"),
    std::string_view("'*:' takes a class name or '[...]', not '*'"),
    std::string_view("unknown class '*'"),
    std::string_view("missing ',' before '*'"),
    std::string_view("'*' has no class after its ','"),
    std::string_view("unexpected '*' after '*'"),
    std::string_view("'*' has no closing ']'"),
    std::string_view("'-' may stand only first in a class, not as in '*' "
                     "(there are no ranges)"),
    std::string_view("'*' is an empty class"),
    std::string_view("'*' holds no property"),
    std::string_view("the rules begin with ';', before any property"),
    std::string_view("expected a property name, not '*'"),
    std::string_view("'required: *' holds none of the characters passmint "
                     "uses (printable ASCII but the space)"),
    std::string_view("the rules allow none of the characters passmint uses "
                     "(printable ASCII but the space)"),
    std::string_view("the rules require more than 32 different sets"),
};

// Kept apart from the parser's forms, so each stage is held to its own messages. The last '*' of
// the first form may match nothing, so that message can also end right after "rules".
constexpr std::array drawer_problem_forms{
    std::string_view("no password of * characters fits the rules*"),
    std::string_view("the rules require * sets of characters that hold no "
                     "other, and passmint fits at most 8"),
    std::string_view("* too few of the passwords drawn to find one in good "
                     "time"),
};

// Whether `text` matches `form`, whose '*' match any text.
bool matches(std::string_view text, std::string_view form) {
  const std::size_t star = form.find('*');
  if (star == std::string_view::npos) {
    return text == form;
  }
  // A text shorter than the part before the star yields a shorter substring and fails here, so
  // below this point `star` is within the text and the substr in the loop cannot throw.
  if (text.substr(0, star) != form.substr(0, star)) {
    return false;
  }
  const std::string_view rest_of_form = form.substr(star + 1);
  // Tries each end for the star, from no characters up to the whole rest, and recurses for later
  // stars. For "'min' has no value" against "'*' has no value", the star is at 1, and at 4 both
  // remainders are "' has no value".
  for (std::size_t at = star; at <= text.size(); ++at) {
    if (matches(text.substr(at), rest_of_form)) {
      return true;
    }
  }
  return false;
}

template <std::size_t size>
bool of_a_known_form(std::string_view problem,
                     const std::array<std::string_view, size>& forms) {
  for (const std::string_view form : forms) {
    if (matches(problem, form)) {
      return true;
    }
  }
  return false;
}

// Lists the set in ascending character code, so two sets compare equal as strings only when the
// other side is in that order too.
std::string characters_of(const char_set& set) {
  std::string characters;
  for (int c = 0; c < 128; ++c) {
    if (contains(set, static_cast<char>(c))) {
      characters += static_cast<char>(c);
    }
  }
  return characters;
}

// Drawing at lengths up to this keeps each run quick whatever the rule.
constexpr int longest_drawn = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Shared by all runs, so anything an earlier input left in it and parse_rule did not overwrite
  // would show up in the comparisons below.
  static parsed_rule rule;
  const rule_problem problem = parse_rule(text, rule);
  if (!problem.empty()) {
    check(of_a_known_form(problem.view(), problem_forms), "unknown problem",
          problem.view());
    for (const char c : problem.view()) {
      // Plain char may be signed; without the cast, bytes from 0x80 up in a quoted part of the
      // rule could turn negative and count as controls.
      const auto byte = static_cast<unsigned char>(c);
      check(byte >= ' ' && byte != 0x7F, "a control in the problem",
            problem.view());
    }
    return 0;
  }
  const std::optional<reference_rule> reference = read_reference_rule(text);
  check(reference.has_value(), "a rule the reference cannot read", text);
  check(characters_of(rule.pool) == reference->allowed, "another pool", text);
  // Must come before the loop, which uses the rule's count to index the reference's sets. The sets
  // are then compared position by position, so their order matters as well.
  check(rule.required_count == reference->required.size(),
        "another number of required sets", text);
  for (std::size_t i = 0; i < rule.required_count; ++i) {
    check(characters_of(rule.required[i].characters) == reference->required[i],
          "another required set", text);
  }
  check(rule.min_length == reference->min_length &&
            rule.max_length == reference->max_length &&
            rule.max_repeating == reference->max_repeating &&
            rule.max_sequential == reference->max_sequential,
        "other limits", text);

  rule_lengths lengths;
  // A rule can parse and still get a problem here; the run then ends before `lengths` is used.
  if (!lengths_of(rule, lengths).empty()) {
    return 0;
  }
  check(lengths.shortest == static_cast<int>(reference_shortest(*reference)) &&
            lengths.longest == static_cast<int>(reference_longest(*reference)),
        "other lengths", text);
  if (lengths.shortest > longest_drawn) {
    return 0;
  }
  static const auto drawer = std::make_unique<rule_drawer>();
  // The text does not decide this, so the parity of its size does: 7 bytes ask for a letter first,
  // 8 do not. It is set before the drawer is prepared, and reference_flaw gets the same value.
  rule.letter_first = (size & 1U) != 0;
  const rule_problem unfit = prepare_drawer(*drawer, rule, lengths.shortest);
  if (!unfit.empty()) {
    check(of_a_known_form(unfit.view(), drawer_problem_forms),
          "unknown problem of the drawer", unfit.view());
    return 0;
  }
  // Static, so its stream runs on from one input to the next: the password drawn for an input
  // depends on the runs before it in the same process.
  static keystream_generator generator{std::array<unsigned char, 32>{}};
  std::array<char, most_pool_characters> password{};
  // Built from the drawer only after prepare_drawer has succeeded for this rule, since the drawer
  // itself is reused between runs.
  rule_draw_state state(*drawer);
  draw_fitting(*drawer, state, password.data(), generator);
  const std::string drawn(password.data(), drawer->length);
  check(reference_flaw(*reference, drawn, rule.letter_first).empty(),
        "a password that does not fit", text);
  return 0;
}
