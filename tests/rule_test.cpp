// SPDX-License-Identifier: ISC
#include "composition/rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition/rule_count.h"
#include "composition/rule_text.h"

namespace passmint {
namespace {

// Puts rule texts through parse_rule and then checks what the later steps make of the parsed rule:
// leave_out takes characters away, lengths_of works out the range of lengths, and shape_of reduces
// the required sets. Each of these steps reports a problem as text, and an empty text means
// success, so the tests compare whole messages and go on to the results only after an empty one.
// Sets are compared as strings through characters_of, which lists a set's members once each in
// ascending character code. Expected pools must therefore be written in that order too.
std::string characters_of(const char_set& set) {
  std::string characters;
  for (int c = 0; c < 128; ++c) {
    if (contains(set, static_cast<char>(c))) {
      characters += static_cast<char>(c);
    }
  }
  return characters;
}

constexpr std::string_view lower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view digits = "0123456789";
// The 94 characters from '!' to '~' in code order, which is why rules that name no pool and no
// maxlength have 94 as their longest length.
constexpr std::string_view usable =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~";

// Joins the parts in the order given and does not sort them. A caller that compares the result
// with characters_of has to pass them in code order: digits before upper case, upper case before
// lower case.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// What a rule reads as: its pool, each required set (its characters, and
// its text as a problem shows it), its lengths and its limits.
struct reading {
  std::string rule;
  std::string pool;
  std::vector<std::pair<std::string, std::string>> required;
  // With no maxlength the longest length is the size of the pool, such as 62 for 10 digits and two
  // times 26 letters. With one, the smaller of the two counts: the pool of 66 in the second rule
  // below is held to 20.
  int shortest, longest;
  // Zero stands for no limit. max-consecutive bears on both limits: 4 beside max-repeating 3
  // leaves 3, while 4 beside max-sequential 0 gives 4, because the 0 sets no limit that could be
  // the smaller.
  std::uint32_t max_repeating = 0;
  std::uint32_t max_sequential = 0;
};

TEST(ParseRule, ReadsPoolsRequiredSetsLengthsAndLimits) {
  const std::string letters_and_digits = joined({digits, upper, lower});
  const std::vector<reading> table = {
      // Nothing asked: any printable ASCII but the space.
      {"", std::string(usable), {}, 4, 94},
      {" ;\n", std::string(usable), {}, 4, 94},
      // The issue's example: the required sets are allowed too.
      {"minlength: 8; maxlength: 20; required: lower; required: upper; "
       "required: digit; allowed: [-_.@]; max-consecutive: 2",
       joined({"-.", digits, "@", upper, "_", lower}),
       {{std::string(lower), "lower"},
        {std::string(upper), "upper"},
        {std::string(digits), "digit"}},
       8,
       20,
       2,
       2},
      // Required sets alone allow only themselves; one property is one
      // condition, however many classes it names; a repeat counts once.
      {"required: lower, UPPER; required: digit; required: digit",
       letters_and_digits,
       {{joined({upper, lower}), "lower, UPPER"},
        {std::string(digits), "digit"}},
       4,
       62},
      // White space around everything but a number; a last ';'.
      {"\t required:upper ,lower\n;allowed:digit ;  ",
       letters_and_digits,
       {{joined({upper, lower}), "upper ,lower"}},
       4,
       62},
      // A custom class: '-' only first, "]]" a literal ']' at the end; the
      // space and non-ASCII leave the pool.
      {"required: [-]; allowed: [abc]], [ x\xc3\xa4]",
       "-]abcx",
       {{"-", "[-]"}},
       4,
       6},
      {"required: []]; allowed: digit",
       joined({digits, "]"}),
       {{"]", "[]]"}},
       4,
       11},
      // special is the marks and the space; unicode is, for passmint,
      // printable ASCII; class names in any case.
      {"allowed: special", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", {}, 4, 32},
      {"allowed: Unicode", std::string(usable), {}, 4, 94},
      {"allowed: ASCII-Printable; maxlength: 64",
       std::string(usable),
       {},
       4,
       64},
      // The largest minlength, the smallest other limits; 0 is none.
      {"minlength: 10; minlength: 12; maxlength: 30; maxlength: 0016; "
       "max-repeating: 3; max-sequential: 0; max-consecutive: 4",
       std::string(usable),
       {},
       12,
       16,
       3,
       4},
      {"allowed: digit; maxlength: 4; minlength: 0",
       std::string(digits),
       {},
       4,
       4},
  };
  for (const reading& row : table) {
    parsed_rule rule;
    // The text of the row is streamed into each check, since a failure inside the loop would
    // otherwise not tell which rule it came from.
    ASSERT_EQ(parse_rule(row.rule, rule).view(), "") << row.rule;
    EXPECT_EQ(characters_of(rule.pool), row.pool) << row.rule;
    // This must stop the test on a mismatch, because the loop below uses the expected count to
    // index the sets that were read.
    ASSERT_EQ(rule.required_count, row.required.size()) << row.rule;
    for (std::size_t i = 0; i < row.required.size(); ++i) {
      EXPECT_EQ(characters_of(rule.required[i].characters),
                row.required[i].first)
          << row.rule;
      // The text is the value as written, with only the white space around it gone: "upper ,lower"
      // keeps its inner space and its order, though the characters come out sorted.
      EXPECT_EQ(rule.required[i].text(), row.required[i].second) << row.rule;
    }
    rule_lengths lengths;
    EXPECT_EQ(lengths_of(rule, lengths).view(), "") << row.rule;
    EXPECT_EQ(lengths.shortest, row.shortest) << row.rule;
    EXPECT_EQ(lengths.longest, row.longest) << row.rule;
    EXPECT_EQ(rule.max_repeating, row.max_repeating) << row.rule;
    EXPECT_EQ(rule.max_sequential, row.max_sequential) << row.rule;
  }
}

// Every construct that a lenient reading drops in silence or reads in part
// is refused, quoting what is at fault.
TEST(ParseRule, RefusesWhatItCannotReadWhole) {
  // Builds 26 sets of one letter and 7 of one digit, 33 in all, one more than the 32 a rule may
  // hold. They have to differ, since a repeated set counts once and would not bring the total over
  // the limit.
  std::string many;
  for (char c = 'a'; c <= 'z'; ++c) {
    many += std::string("required: [") + c + "];";
  }
  for (char c = '0'; c <= '6'; ++c) {
    many += std::string("required: [") + c + "];";
  }
  // Each rule is paired with the exact message. Control characters are shown as '?', so a tab or
  // an escape cannot reach the terminal, while the bytes of non-ASCII letters are quoted as they
  // are. A long quote is cut after 40 characters: the '[' and 39 of the 50 x's, then "...".
  const std::vector<std::pair<std::string, std::string>> table = {
      {"minlenght: 8", "unknown property 'minlenght'"},
      {"Required: lower", "unknown property 'Required'"},
      {"required : lower", "'required' must be followed directly by ':'"},
      {"minlength: 8; maxlength",
       "'maxlength' must be followed directly by ':'"},
      {"required:", "'required:' has no value"},
      {"required: ; minlength: 8", "'required:' has no value"},
      {"minlength: 8 ;",
       "'minlength: 8' must be followed directly by ';' or "
       "the end, not by a space"},
      {"minlength:\t8\t",
       "'minlength:?8' must be followed directly by ';' or "
       "the end, not by white space"},
      {"minlength: 8px; maxlength: 9",
       "'minlength: 8' must be followed directly by ';' or the end, not by "
       "'px'"},
      {"minlength: eight", "'minlength:' takes a number, not 'eight'"},
      {"max-consecutive: -1", "'max-consecutive:' takes a number, not '-1'"},
      {"required: 8", "'required:' takes a class name or '[...]', not '8'"},
      {"allowed: lower, ]",
       "'allowed:' takes a class name or '[...]', not ']'"},
      {"required: lowr", "unknown class 'lowr'"},
      {"required: lower upper", "missing ',' before 'upper'"},
      {"required: lower [-]", "missing ',' before '[-]'"},
      {"required: lower,,upper",
       "'required: lower,' has no class after its ','"},
      {"required: lower, ; allowed: digit",
       "'required: lower,' has no class after its ','"},
      {"required: lower,", "'required: lower,' has no class after its ','"},
      {"required: lower]", "unexpected ']' after 'lower'"},
      {"required: [ab]]]", "unexpected ']' after '[ab]]'"},
      {"required: lower\x1b[2J", "unexpected '?[2J' after 'lower'"},
      {"required: [abc", "'[abc' has no closing ']'"},
      {"allowed: [" + std::string(50, 'x'),
       "'[" + std::string(39, 'x') + "...' has no closing ']'"},
      {"required: [a-z]",
       "'-' may stand only first in a class, not as in "
       "'[a-z]' (there are no ranges)"},
      {"required: [\xc3\xa4-]",
       "'-' may stand only first in a class, not as "
       "in '[\xc3\xa4-]' (there are no ranges)"},
      {"required: []", "'[]' is an empty class"},
      {"minlength: 8;; maxlength: 9", "';;' holds no property"},
      {"minlength: 8; ; maxlength: 9", "'; ;' holds no property"},
      {"; minlength: 8", "the rules begin with ';', before any property"},
      {"8", "expected a property name, not '8'"},
      {"minlength: 8; [abc]", "expected a property name, not '[abc]'"},
      {"required: [ ]; allowed: lower",
       "'required: [ ]' holds none of the characters passmint uses "
       "(printable ASCII but the space)"},
      {"required: lower; required: [\xc2\xa7\xc3\x9f]",
       "'required: [\xc2\xa7\xc3\x9f]' holds none of the characters passmint "
       "uses (printable ASCII but the space)"},
      {"allowed: [\xc3\xa4]",
       "the rules allow none of the characters passmint "
       "uses (printable ASCII but the space)"},
      {many, "the rules require more than 32 different sets"},
  };
  for (const auto& [text, message] : table) {
    parsed_rule rule;
    EXPECT_EQ(parse_rule(text, rule).view(), message) << text;
  }
}

TEST(RuleLengths, RunFromMinlengthOrFourToMaxlengthOrThePool) {
  // These rules are all well formed. What is wrong with them shows only when their limits are
  // compared with each other, with the pool or with the least length of 4, so the message comes
  // from lengths_of and not from parse_rule.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"maxlength: 3",
       "maxlength 3 is below 4, the length of the shortest "
       "password"},
      {"minlength: 10; maxlength: 8", "minlength 10 is above maxlength 8"},
      {"allowed: [abc]",
       "the rules allow only 3 characters, fewer than the 4 "
       "of the shortest password"},
      {"allowed: [a]",
       "the rules allow only 1 character, fewer than the 4 of "
       "the shortest password"},
      {"allowed: digit; minlength: 12",
       "the rules allow only 10 characters, "
       "fewer than minlength 12"},
      // A number past 32 bits is read as the largest that fits.
      {"minlength: 99999999999999999999",
       "the rules allow only 94 characters, "
       "fewer than minlength 4294967295"},
  };
  for (const auto& [text, message] : refused) {
    parsed_rule rule;
    ASSERT_EQ(parse_rule(text, rule).view(), "") << text;
    rule_lengths lengths;
    EXPECT_EQ(lengths_of(rule, lengths).view(), message) << text;
  }
  // 20 where no length is given, or 6 for a PIN, brought into the range.
  const struct {
    std::string_view rule;
    // The length wanted before the rule's own range is applied.
    int preferred;
    int length;
  } defaults[] = {
      {no_symbols_rules, rules_default_length, 20},
      {pin_rules, pin_default_length, 6},
      {pin_rules, rules_default_length, 10},
      {"minlength: 24", rules_default_length, 24},
      {"maxlength: 16", rules_default_length, 16},
  };
  for (const auto& row : defaults) {
    parsed_rule rule;
    ASSERT_EQ(parse_rule(row.rule, rule).view(), "") << row.rule;
    rule_lengths lengths;
    ASSERT_EQ(lengths_of(rule, lengths).view(), "") << row.rule;
    // A preferred length outside the range moves to the nearer end. Digits alone give 4 to 10, so
    // 20 becomes 10 while 6 stays; minlength 24 lifts 20 to 24, and maxlength 16 lowers it to 16.
    EXPECT_EQ(default_length_in(lengths, row.preferred), row.length)
        << row.rule;
  }
}

TEST(RuleConstants, AreLettersAndDigitsAndDigits) {
  parsed_rule rule;
  ASSERT_EQ(parse_rule(no_symbols_rules, rule).view(), "");
  EXPECT_EQ(characters_of(rule.pool), joined({digits, upper, lower}));
  EXPECT_EQ(rule.required_count, 3U);
  // The same object is read into again on purpose or not, so parse_rule has to start afresh: the
  // three required sets of the first rule must not remain beside the digits.
  ASSERT_EQ(parse_rule(pin_rules, rule).view(), "");
  EXPECT_EQ(characters_of(rule.pool), digits);
  EXPECT_EQ(rule.required_count, 0U);
}

// -x and -B take characters out of the pool and every required set.
TEST(LeaveOut, TakesCharactersFromThePoolAndTheSetsAndNamesASetLeftEmpty) {
  parsed_rule rule;
  ASSERT_EQ(parse_rule(no_symbols_rules, rule).view(), "");
  // Only I, O and l are in this pool of 62, which leaves 59. The quotes, the bar and the space are
  // not in it, and leaving out a character that is absent is no problem.
  ASSERT_EQ(leave_out(rule, "'IO`l| ").view(), "");
  EXPECT_EQ(characters_of(rule.pool).size(), 59U);
  EXPECT_EQ(characters_of(rule.required[0].characters),
            "abcdefghijkmnopqrstuvwxyz");
  // The rule still lacks the characters taken out above, as calls to leave_out add up. Taking all
  // ten digits empties one required set, which no password could then meet, so the set is named by
  // its text.
  EXPECT_EQ(leave_out(rule, digits).view(),
            "every character of 'digit', which the rules require, is left out");

  ASSERT_EQ(parse_rule("required: lower, [-]; allowed: digit", rule).view(),
            "");
  // Two classes in one property form a single set, so both the letters and the '-' must go before
  // it is empty, and the message quotes the whole value.
  EXPECT_EQ(leave_out(rule, joined({lower, "-"})).view(),
            "every character of 'lower, [-]', which the rules require, is "
            "left out");

  ASSERT_EQ(parse_rule(pin_rules, rule).view(), "");
  // Characters are left out before the lengths are worked out, because the longest length follows
  // the pool that remains: 10 digits less 2 gives 8.
  ASSERT_EQ(leave_out(rule, "01").view(), "");
  rule_lengths lengths;
  ASSERT_EQ(lengths_of(rule, lengths).view(), "");
  EXPECT_EQ(lengths.longest, 8);
}

// A set that holds another required set is hit whenever that one is, and
// one that holds the pool always: neither counts towards the limit.
TEST(RuleShape, LeavesOutSetsThatHoldAnotherAndCapsTheRest) {
  // [abc] and lower both hold [ab] and fall away, and "[b], [a]" is the same set as [ab], so the
  // two count once. [ab] and [bc] share b, but neither holds the other, so both stay.
  parsed_rule rule;
  ASSERT_EQ(parse_rule("required: [abc]; required: [ab]; required: [b], [a]; "
                       "required: [bc]; required: lower; allowed: digit",
                       rule)
                .view(),
            "");
  rule_shape shape;
  ASSERT_EQ(shape_of(rule, shape).view(), "");
  // Stops the test on another count, before the two sets are indexed.
  ASSERT_EQ(shape.required_count, 2U);
  EXPECT_EQ(characters_of(shape.required[0]), "ab");
  EXPECT_EQ(characters_of(shape.required[1]), "bc");

  // Ten sets are given, but [ih] holds [h] and [i] and is dropped. The nine single letters remain,
  // one over the limit of 8, and the message says 9 because sets are dropped before they are
  // counted.
  ASSERT_EQ(parse_rule("required: [a]; required: [b]; required: [c]; "
                       "required: [d]; required: [e]; required: [f]; "
                       "required: [g]; required: [h]; required: [ih]; "
                       "required: [i]; allowed: lower",
                       rule)
                .view(),
            "");
  EXPECT_EQ(shape_of(rule, shape).view(),
            "the rules require 9 sets of characters that hold no other, and "
            "passmint fits at most 8");
}

}  // namespace
}  // namespace passmint
