// SPDX-License-Identifier: ISC
#include "command/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/given_arguments.h"
#include "composition/rule.h"
#include "sites/host_name.h"

namespace passmint {
namespace {

// What a command line should come to: an action with its settings.
struct command_case {
  // Bare pointers: the case does not own its arguments, so the strings must outlive the parse and
  // the failure messages. String literals do; a temporary has to last until the check returns.
  std::vector<const char*> arguments;
  // Decides which of the members below are compared at all. For dialogue, help and version only
  // the action and the absence of a problem are checked, so a value set in such a row would test
  // nothing.
  command_action action;
  int length = default_length;
  std::uint64_t count = 1;
  // Not compared directly: with the two exclusion members it goes through make_pools, and the
  // pools that result are compared.
  std::string_view symbols = punctuation_marks;
  bool verbose = false;
  // What the pools are made without.
  std::string_view excluded = {};
  bool similar_excluded = false;
  bool letter_first = false;
  // 0 stands for a command line without --copy. It cannot be mistaken for a given value, since
  // --copy=0 is refused as out of range; a bare -c comes to 45.
  unsigned copy_seconds = 0;
  passphrase_settings passphrase{min_words};  // with passphrases
  std::string_view word_list_file = {};
  // 0 stands for no --max-length. A typed 0 is refused with max_length_below_one, so the two never
  // meet.
  std::size_t max_length = 0;
};

// A command line refused: its usage error, and what that names as the
// problem shows it (nothing for the errors that name nothing). The words
// around it are tests/fixtures/usage_errors.txt's to hold.
struct refused_case {
  // Borrowed pointers, as in command_case.
  std::vector<const char*> arguments;
  usage_error error;
  // Compared after the terminal clean-up, so it can differ from the argument: a tab in the
  // argument is expected here as '?'. Empty is also what an empty argument shows, as with {""} or
  // --copy=, so it is the error that tells those cases from the ones that name nothing.
  std::string_view subject = {};
};

// Joins the arguments for failure messages, so that a failing row can be found in its table:
// {"-w", "6"} becomes "[-w 6]", and no arguments become "[]". The pointers must not be null, since
// each is appended as a C string.
std::string shown(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) {
    // The space goes before an argument and only once there is text, which leaves none at either
    // end of the brackets.
    text += text.empty() ? "" : " ";
    text += argument;
  }
  return "[" + text + "]";
}

// Parses the case's arguments and compares the request with it, but only in the members that
// matter to the action. The checks are EXPECTs, so one mismatch does not hide the others, and each
// carries the arguments because many rows share these lines.
void expect_command(const command_case& c) {
  const command_request request = parse_command_line(c.arguments);
  const std::string arguments = shown(c.arguments);
  // An empty problem means that the command line was accepted. With this first, an unexpected
  // refusal reports its own text ahead of the mismatches that follow from it.
  EXPECT_EQ(problem_of(request), "") << arguments;
  EXPECT_EQ(request.action, c.action) << arguments;
  if (c.action == command_action::passwords) {
    EXPECT_EQ(request.length, c.length) << arguments;
    EXPECT_EQ(request.count, c.count) << arguments;
    // The expected pools are built with make_pools too, so this checks that the parser passed on
    // the right symbols and exclusions, not that make_pools itself is right. For -x "abc0!" the
    // expectation is make_pools(punctuation_marks, "abc0!", false).
    const character_pools pools =
        make_pools(c.symbols, c.excluded, c.similar_excluded);
    EXPECT_EQ(request.rules.pools.characters, pools.characters) << arguments;
    EXPECT_EQ(request.rules.pools.starts, pools.starts) << arguments;
    EXPECT_EQ(request.rules.letter_first, c.letter_first) << arguments;
    EXPECT_EQ(request.verbose, c.verbose) << arguments;
    EXPECT_EQ(request.copy_seconds, c.copy_seconds) << arguments;
  }
  // Length and pools are left out here: a row's length and symbols keep their password defaults,
  // which say nothing about a passphrase.
  if (c.action == command_action::passphrases) {
    EXPECT_EQ(request.count, c.count) << arguments;
    EXPECT_EQ(request.verbose, c.verbose) << arguments;
    EXPECT_EQ(request.passphrase.words, c.passphrase.words) << arguments;
    EXPECT_EQ(request.passphrase.separator, c.passphrase.separator)
        << arguments;
    EXPECT_EQ(request.passphrase.capitalize, c.passphrase.capitalize)
        << arguments;
    EXPECT_EQ(request.passphrase.with_digit, c.passphrase.with_digit)
        << arguments;
    EXPECT_EQ(request.copy_seconds, c.copy_seconds) << arguments;
    EXPECT_EQ(request.word_list_file, c.word_list_file) << arguments;
    EXPECT_EQ(request.max_length, c.max_length) << arguments;
  }
}

// Checks a refusal in three parts: which error it is, what it names, and that there is some text
// to show for it. The text itself is not compared, so a change of wording does not touch the
// tables.
void expect_refusal(const refused_case& c) {
  const command_request request = parse_command_line(c.arguments);
  // As integers, so that a mismatch prints the two error numbers.
  EXPECT_EQ(static_cast<int>(request.error), static_cast<int>(c.error))
      << shown(c.arguments);
  EXPECT_EQ(subject_of(request), c.subject) << shown(c.arguments);
  EXPECT_NE(problem_of(request), "") << shown(c.arguments);
}

// Short names that keep the table rows readable. They are used as values in the rows, so they must
// not clash with the enumerators that the tests below bring in with using enum.
constexpr auto passwords = command_action::passwords;
constexpr auto passphrases = command_action::passphrases;

// A passphrase request: -w's words and the options that shape them.
command_case passphrase_case(std::vector<const char*> arguments,
                             passphrase_settings settings,
                             std::uint64_t count = 1, bool verbose = false) {
  // Only the first two members are given; the rest take their defaults and are then set by name.
  // Filling passphrase by position would mean spelling out each member before it, from length to
  // copy_seconds.
  command_case c{std::move(arguments), passphrases};
  c.count = count;
  c.verbose = verbose;
  c.passphrase = settings;
  return c;
}

// Rows without member names are filled by position: arguments, action, length, count, symbols,
// verbose. A new member placed among these would shift the values in them. Rows that need later
// members name them, and must do so in the order of declaration.
TEST(CommandLine, ReadsEveryFormOfTheOptions) {
  // Clustered letters are read in turn, and the one that takes a value uses what is left of the
  // argument or else the next one: -vc5 is -v and 5 seconds, -vn 2 is -v and a count of 2. Limits
  // are met from both sides across the tables: 18446744073709551615, the largest 64-bit count, is
  // accepted here and one more is refused below, as are 600 and 601 seconds. A --max-length too
  // large for its type is not refused but held at SIZE_MAX.
  const command_case cases[] = {
      {{}, command_action::dialogue},
      {{"16"}, passwords, 16},
      // LENGTH and COUNT are read like a typed answer.
      {{"\u0661\u0666"}, passwords, 16},
      {{" 1_2 "}, passwords, 12},
      {{"-n", "5", "20"}, passwords, 20, 5},
      {{"20", "-n", "5"}, passwords, 20, 5},
      {{"-n5", "20"}, passwords, 20, 5},
      {{"--count", "5", "20"}, passwords, 20, 5},
      {{"--count=5", "20"}, passwords, 20, 5},
      {{"-n", "\u0663", "20"}, passwords, 20, 3},
      {{"-n", "18446744073709551615", "8"},
       passwords,
       8,
       18446744073709551615U},
      {{"-v", "16"}, passwords, 16, 1, punctuation_marks, true},
      {{"--verbose", "16"}, passwords, 16, 1, punctuation_marks, true},
      {{"-vn", "2", "16"}, passwords, 16, 2, punctuation_marks, true},
      {{"--symbols=!#%+-=@_", "16"}, passwords, 16, 1, "!#%+-=@_"},
      {{"--symbols", "!#%", "16"}, passwords, 16, 1, "!#%"},
      // --copy's seconds come only attached: a number after it is LENGTH.
      {.arguments = {"-c", "16"}, .action = passwords, .copy_seconds = 45},
      {.arguments = {"--copy", "16"}, .action = passwords, .copy_seconds = 45},
      {.arguments = {"--copy=30", "16"},
       .action = passwords,
       .copy_seconds = 30},
      {.arguments = {"-c600", "16"}, .action = passwords, .copy_seconds = 600},
      {.arguments = {"-vc5", "-n", "1", "16"},
       .action = passwords,
       .verbose = true,
       .copy_seconds = 5},
      // The option that comes last counts.
      {{"-n", "2", "-n", "3", "8"}, passwords, 8, 3},
      // -- ends the options; a number is never one.
      {{"--", "16"}, passwords, 16},
      {{"-n", "2", "--", "16"}, passwords, 16, 2},
      {{"--"}, command_action::dialogue},
      // pwgen's LENGTH COUNT, and the length options take without one.
      {{"16", "5"}, passwords, 16, 5},
      {{"-v", "20", "\u0663"}, passwords, 20, 3, punctuation_marks, true},
      {{"-n", "5"}, passwords, default_length, 5},
      {{"-v"}, passwords, default_length, 1, punctuation_marks, true},
      {.arguments = {"-B"}, .action = passwords, .similar_excluded = true},
      // What to leave out, a letter first.
      {.arguments = {"-x", "abc0!", "20"},
       .action = passwords,
       .length = 20,
       .excluded = "abc0!"},
      {.arguments = {"--exclude=\"'\\<>", "-B", "--symbols=!\"#$%'<>"},
       .action = passwords,
       .symbols = "!\"#$%'<>",
       .excluded = "\"'\\<>",
       .similar_excluded = true},
      {.arguments = {"-vBx", " {}", "--letter-first"},
       .action = passwords,
       .verbose = true,
       .excluded = " {}",
       .similar_excluded = true,
       .letter_first = true},
      {{"-h"}, command_action::help},
      {{"--help"}, command_action::help},
      {{"/?"}, command_action::help},
      {{"-V"}, command_action::version},
      {{"--version"}, command_action::version},
      // Help and version win over what follows them, not over what
      // precedes them.
      {{"16", "--help"}, command_action::help},
      {{"--version", "--bogus"}, command_action::version},
      {{"-vh"}, command_action::help},
      // Passphrases: -w instead of LENGTH, and what shapes them.
      passphrase_case({"-w", "6"}, {6}),
      passphrase_case({"-w6"}, {6}),
      passphrase_case({"--words=3"}, {3}),
      passphrase_case({"--words", "\u0662\u0660"}, {20}),
      passphrase_case({"-vn", "4", "-w", "6"}, {6}, 4, true),
      passphrase_case({"-w", "5", "--capitalize", "--with-digit"},
                      {5, "-", true, true}),
      passphrase_case({"--separator= ", "-w", "6"}, {6, " "}),
      passphrase_case({"--separator=", "-w", "6"}, {6, ""}),
      passphrase_case({"--separator", "~!@#$%^&", "-w", "6"}, {6, "~!@#$%^&"}),
      passphrase_case({"--separator=7", "--with-digit", "-w", "6"},
                      {6, "7", false, true}),
      {.arguments = {"-w", "6", "-c30"},
       .action = passphrases,
       .copy_seconds = 30,
       .passphrase = {6}},
      // A list is named, not yet read; a length is judged against the
      // built-in list, a user's list's once it is read.
      {.arguments = {"-w", "6", "--word-list=w\xc3\xb6rter.txt"},
       .action = passphrases,
       .passphrase = {6},
       .word_list_file = "w\xc3\xb6rter.txt"},
      {.arguments = {"--word-list", "-", "-w", "6"},
       .action = passphrases,
       .passphrase = {6},
       .word_list_file = "-"},
      {.arguments = {"-w", "4", "--max-length=20"},
       .action = passphrases,
       .passphrase = {4},
       .max_length = 20},
      {.arguments = {"-w", "4", "--max-length", "\u0661\u0665", "--separator="},
       .action = passphrases,
       .passphrase = {4, ""},
       .max_length = 15},
      {.arguments = {"-w", "4", "--max-length=99999999999999999999999"},
       .action = passphrases,
       .passphrase = {4},
       .max_length = SIZE_MAX},
      {.arguments = {"-w", "4", "--max-length=5", "--word-list=de.txt"},
       .action = passphrases,
       .passphrase = {4},
       .word_list_file = "de.txt",
       .max_length = 5},
  };
  // A failed EXPECT does not end the test, so the rows after it still run.
  for (const command_case& c : cases) {
    expect_command(c);
  }
}

// Each row should break one rule, or put the problem to be named first, because a request carries
// a single error. Where a limit is tested, the accepted neighbour is in the other tables: -w
// refuses 2 and 21 here and takes 3 and 20 there.
TEST(CommandLine, NamesEachUsageError) {
  using enum usage_error;
  // Some literals are split because a hex escape takes in as many hex digits as follow it:
  // unsplit, "\x9b31m" would read the 3 and the 1 as part of the escape. Long subjects are cut: 45
  // digits show as the first 40 and "...". Syntax errors name an option with its dashes and
  // without its value, --bogus=1 as "--bogus"; options that clash with -w go by their long name
  // without dashes, so -B is named "exclude-similar". With --symbols=!#$ and -x "#", two marks are
  // left where 16 characters take three.
  const refused_case cases[] = {
      {{"5"}, length_out_of_range, "5"},
      {{"51"}, length_out_of_range, "51"},
      {{"-3"}, length_out_of_range, "-3"},
      {{"abc"}, length_not_a_number, "abc"},
      {{""}, length_not_a_number, ""},
      {{"-"}, length_not_a_number, "-"},
      {{"--", "-v"}, length_not_a_number, "-v"},
      // What could act on the terminal shows as '?', a byte at a time: C0
      // and C1 controls, a bidi override, bytes that are not UTF-8.
      {{"1\x1b[2J"}, length_not_a_number, "1?[2J"},
      {{"1\xc2\x9b"
        "31m"},
       length_not_a_number,
       "1??31m"},
      {{"\x9b"
        "31m\xe2\x80\xae"
        "x"},
       length_not_a_number,
       "?31m???x"},
      {{"\xe2\x81\xa6\xc3\xa9\xf0\x9f"}, length_not_a_number, "???\xc3\xa9??"},
      {{"123456789012345678901234567890123456789012345"},
       length_out_of_range,
       "1234567890123456789012345678901234567890..."},
      {{"12", "13", "14"}, extra_argument, "14"},
      {{"-n", "2", "12", "13"}, count_given_twice, "13"},
      {{"12", "0"}, count_below_one, "0"},
      {{"--bogus", "12"}, unknown_option, "--bogus"},
      {{"--bogus=1", "12"}, unknown_option, "--bogus"},
      {{"-q", "12"}, unknown_letter, "q"},
      {{"-vq", "12"}, unknown_letter, "q"},
      {{"-v\u00e9", "12"}, unknown_option, "-v\u00e9"},
      {{"12", "-x"}, letter_needs_value, "x"},
      {{"12", "--letter-first=yes"}, takes_no_value, "--letter-first"},
      {{"-x", "a\tb", "12"}, excluded_not_ascii, "?"},
      {{"-x", "\u00e9", "12"}, excluded_not_ascii, "\u00e9"},
      // A pool that exclusions leave too small for the length's share.
      {{"-x", "0123", "33"}, class_short},
      {{"-x", "abcdefghijklmnopqrstuvw", "20"}, class_short},
      {{"-Bx", "ABCDEFGHJKLMNPQRSTUVW", "12"}, class_short},
      {{"--symbols=!#$", "-x", "#", "16"}, class_short},
      {{"--help=me"}, takes_no_value, "--help"},
      {{"12", "-n"}, letter_needs_value, "n"},
      {{"12", "--count"}, needs_value, "--count"},
      {{"12", "--symbols"}, needs_value, "--symbols"},
      {{"-n", "0", "12"}, count_below_one, "0"},
      {{"-n", "-2", "12"}, count_below_one, "-2"},
      {{"-n", "two", "12"}, count_not_a_number, "two"},
      {{"-n", "18446744073709551616", "12"},
       count_too_large,
       "18446744073709551616"},
      {{"--symbols=", "12"}, symbols_empty},
      {{"--symbols=!#a", "12"}, symbol_not_punctuation, "a"},
      {{"--symbols=! #", "12"}, symbol_not_punctuation, " "},
      {{"--symbols=!\u20ac#", "12"}, symbol_not_punctuation, "\u20ac"},
      {{"--symbols=!#!", "12"}, symbol_twice, "!"},
      // Sixteen characters take three punctuation marks, fifty take ten.
      {{"--symbols=!#", "16"}, class_short_in_set},
      {{"--symbols=!#$%&()*+", "50"}, class_short_in_set},
      {{"-n", "2", "-c", "16"}, copy_of_passwords, "2"},
      {{"-c", "30", "16"}, copy_seconds_apart, "16"},
      {{"--copy=0", "16"}, copy_seconds_out_of_range, "0"},
      {{"-c601", "16"}, copy_seconds_out_of_range, "601"},
      {{"--copy=-5", "16"}, copy_seconds_out_of_range, "-5"},
      {{"--copy=99999999999999999999", "16"},
       copy_seconds_out_of_range,
       "99999999999999999999"},
      {{"--copy=", "16"}, copy_seconds_not_a_number, ""},
      {{"-c1m", "16"}, copy_seconds_not_a_number, "1m"},
      // The first problem is the one named.
      {{"--bogus", "--help"}, unknown_option, "--bogus"},
      // Passphrases.
      {{"-w", "2"}, words_out_of_range, "2"},
      {{"-w", "21"}, words_out_of_range, "21"},
      {{"-w", "-6"}, words_out_of_range, "-6"},
      {{"-w", "99999999999999999999"},
       words_out_of_range,
       "99999999999999999999"},
      {{"-w", "six"}, words_not_a_number, "six"},
      {{"-w"}, letter_needs_value, "w"},
      {{"--words"}, needs_value, "--words"},
      {{"-w", "6", "--separator"}, needs_value, "--separator"},
      {{"-w", "6", "--capitalize=yes"}, takes_no_value, "--capitalize"},
      {{"-w", "6", "16"}, words_and_length},
      {{"16", "-w", "6"}, words_and_length},
      {{"-w", "6", "--", "--capitalize"}, words_and_length},
      {{"-w", "6", "--symbols=!#$"}, option_not_with_words, "symbols"},
      {{"-x", "abc", "-w", "6"}, option_not_with_words, "exclude"},
      {{"-w", "6", "-B"}, option_not_with_words, "exclude-similar"},
      {{"-w", "6", "--letter-first"}, option_not_with_words, "letter-first"},
      {{"-w", "6", "16", "2"}, words_and_length},
      {{"-w", "6", "-n", "2", "--copy"}, copy_of_passphrases, "2"},
      {{"--separator=.", "16"}, option_only_with_words, "separator"},
      {{"--capitalize", "16"}, option_only_with_words, "capitalize"},
      {{"--with-digit", "-n", "2"}, option_only_with_words, "with-digit"},
      {{"-w", "6", "--separator=-x-"}, separator_letter, "x"},
      {{"-w", "6", "--separator=\t"}, separator_not_printable, "?"},
      {{"-w", "6", "--separator=\u20ac"}, separator_not_printable, "\u20ac"},
      {{"-w", "6", "--separator=123456789"}, separator_too_long, "123456789"},
      {{"-w", "6", "-n", "0"}, count_below_one, "0"},
      {{"-w", "6", "--word-list"}, needs_value, "--word-list"},
      {{"-w", "6", "--word-list="}, needs_value, "--word-list"},
      {{"--word-list=de.txt", "16"}, option_only_with_words, "word-list"},
      {{"-w", "6", "--max-length=abc"}, max_length_not_a_number, "abc"},
      {{"-w", "6", "--max-length=0"}, max_length_below_one, "0"},
      {{"-w", "6", "--max-length=-3"}, max_length_below_one, "-3"},
      // Four words of three letters and three hyphens.
      {{"-w", "4", "--max-length=14"}, max_length_too_short},
      {{"-w", "4", "--max-length=12", "--separator=", "--with-digit"},
       max_length_too_short},
      // Rules.
      {{"--rules=minlength: 8; foo: 3"},
       rules_unusable,
       "unknown property 'foo'"},
      {{"--no-symbols", "-x", "0123456789"},
       rules_unusable,
       "every character of 'digit', which the rules require, is left out"},
      {{"--pin", "--letter-first"},
       rules_unusable,
       "no password of 6 characters fits the rules with a letter first"},
      {{"--no-symbols", "63"}, rule_length_out_of_range, "63"},
      {{"--pin", "3"}, rule_length_out_of_range, "3"},
      {{"--rules=minlength: 12", "-1"}, rule_length_out_of_range, "-1"},
      {{"--site", "example.com", "95"}, rule_length_out_of_range, "95"},
      {{"--pin", "four"}, length_not_a_number, "four"},
      {{"--pin", "--no-symbols"}, rules_together},
      {{"--site=a.com", "--rules=allowed: digit"}, rules_together},
      {{"--symbols=!#", "--pin"}, symbols_with_rules, "pin"},
      {{"--site-rules=sites.json", "16"}, site_rules_without_site},
      {{"--site-rules=sites.json", "--pin"}, site_rules_without_site},
      {{"--site", "a.com", "--site-rules="}, needs_value, "--site-rules"},
      {{"--site", "b\u00fccher.de"}, site_not_a_host, "b\u00fccher.de"},
      {{"--site", ""}, site_not_a_host, ""},
      {{"--pin", "-x", "\u00e9"}, excluded_not_ascii, "\u00e9"},
      {{"--pin", "-n", "2", "--copy"}, copy_of_passwords, "2"},
      {{"-w", "6", "--site=a.com"}, option_not_with_words, "site"},
  };
  // Here too a failing row does not stop the rest.
  for (const refused_case& c : cases) {
    expect_refusal(c);
  }
}

// What a command line asks of passwords fitted to rules: where the rules
// come from, the length (the rules' default brought into their range), and
// for --site the host, the list's file and what a standard password would
// make of the arguments.
struct rule_case {
  std::vector<const char*> arguments;
  // Besides being compared, the value site switches on the checks of the host and of
  // standard_possible; rows with another source leave those two unchecked.
  rule_source source;
  // No default, so each row states it. Rules of 8 to 12 come to 12 and a minimum of 24 comes to
  // 24, as the default is moved to the nearer end of the range.
  int length;
  // The text of the rules as the request holds it, be it typed or built in. For a site it is empty
  // at this stage.
  std::string_view text = {};
  // Tells a typed length from a filled-in one, which the number alone cannot: a length typed equal
  // to the default would look the same.
  bool length_given = false;
  std::string_view host = {};
  // The file named by --site-rules, or null without the option.
  const char* list = nullptr;
  // False when the arguments suit no standard password, though the site's own rules may still
  // allow them: 94 is above the standard limit of 50, and leaving out a to z takes away all the
  // lowercase letters.
  bool standard_possible = true;
};

// Covers the requests whose passwords follow rules, then the way back from a site to a standard
// password, and last where the shaping options end up in the request.
TEST(CommandLine, ReadsRulesAndTheirLengths) {
  using enum rule_source;
  // The pin row with -x "012345" has only 6, 7, 8 and 9 left, hence a length of 4. The site rows
  // show how the host is reduced: scheme, user, port, path and query go, capitals become small
  // letters and a final dot is dropped, while the brackets of [::1] stay.
  const rule_case cases[] = {
      {{"--rules=allowed: ascii-printable", "64"},
       given,
       64,
       "allowed: ascii-printable",
       true},
      {{"--rules", "minlength: 8; maxlength: 12", "-n", "3"},
       given,
       12,
       "minlength: 8; maxlength: 12"},
      {{"--rules=minlength: 24"}, given, 24, "minlength: 24"},
      {{"--no-symbols"}, no_symbols, rules_default_length, no_symbols_rules},
      {{"--no-symbols", "62"}, no_symbols, 62, no_symbols_rules, true},
      {{"--pin"}, pin, pin_default_length, pin_rules},
      {{"--pin", "\u0664"}, pin, 4, pin_rules, true},
      // What -x leaves of the digits brings the default down.
      {{"--pin", "-x", "012345"}, pin, 4, pin_rules},
      {{"--site", "https://user@WWW.Example.com:8443/login?x#y"},
       site,
       default_length,
       {},
       false,
       "www.example.com"},
      {{"--site=example.com.", "--site-rules", "sites.json", "94"},
       site,
       94,
       {},
       true,
       "example.com",
       "sites.json",
       false},
      {{"--site", "[::1]", "-x", "abcdefghijklmnopqrstuvwxyz"},
       site,
       default_length,
       {},
       false,
       "[::1]",
       nullptr,
       false},
  };
  for (const rule_case& c : cases) {
    const command_request request = parse_command_line(c.arguments);
    const std::string arguments = shown(c.arguments);
    // An ASSERT, unlike in the helpers above: the members of a refused request are not worth
    // comparing. It leaves the whole test, so the rows after a refused one and the checks below
    // the loop do not run.
    ASSERT_EQ(problem_of(request), "") << arguments;
    EXPECT_EQ(request.action, passwords) << arguments;
    EXPECT_EQ(request.fit.source, c.source) << arguments;
    EXPECT_EQ(request.length, c.length) << arguments;
    EXPECT_EQ(request.fit.text, c.text) << arguments;
    // The question is whether the view was set, not whether it is empty: a default view has a null
    // data pointer, one made from an argument does not.
    EXPECT_EQ(request.fit.length.data() != nullptr, c.length_given)
        << arguments;
    // Compares the characters, not the addresses, and takes null on either side: two nulls are
    // equal, a null and a string are not.
    EXPECT_STREQ(request.fit.list, c.list) << arguments;
    if (c.source == site) {
      host_name host;
      // The request keeps the site as text, so it is read again here. An empty result means that
      // it was read, and host is then filled for name_of.
      EXPECT_EQ(read_host_name(request.fit.site, host), "") << arguments;
      EXPECT_EQ(name_of(host), c.host) << arguments;
      EXPECT_EQ(request.fit.standard_possible, c.standard_possible)
          << arguments;
    }
  }
  // What the standard password would make of a site's arguments, for a
  // site the list does not name.
  EXPECT_EQ(problem_of(without_site(parse_command_line(
                {{"--site", "a.com", "-x", "abcdefghijklmnopqrstuvwxyz"}}))),
            "16 characters take 5 lowercase letters, but only 0 are left");
  // The length 4 is no problem while the site's rules may allow it; it becomes one only when
  // without_site turns the request into a standard one.
  EXPECT_EQ(
      problem_of(without_site(parse_command_line({{"--site=a.com", "4"}}))),
      "the length must be from 6 to 50, not 4");
  // Within -Bx the B stands alone and the x takes the next argument, so "abc" is the exclusion and
  // not a length.
  const command_request shaped =
      parse_command_line({{"--no-symbols", "-Bx", "abc", "--letter-first"}});
  // The exclusions stay in fit as they were typed, next to the text of the rules, whereas
  // letter_first is found in the request's general rules.
  EXPECT_EQ(shaped.fit.excluded, "abc");
  EXPECT_TRUE(shaped.fit.exclude_similar);
  EXPECT_TRUE(shaped.rules.letter_first);
}

// The accepted side of class_short_in_set: the refused table has fifty characters with nine marks,
// one too few.
TEST(CommandLine, TakesTheWholeSetWhenItIsLargeEnough) {
  // Ten marks, exactly as many as fifty characters take.
  expect_command(
      {{"--symbols=!#$%&()*+,", "50"}, passwords, 50, 1, "!#$%&()*+,"});
  // The copy gives the view a terminating null, which an argument needs. The temporary string
  // lives until the end of this full expression, so its pointer holds throughout the call; a case
  // kept in a variable of its own would be left with a dangling one.
  expect_command({{"--symbols", std::string(punctuation_marks).c_str(), "50"},
                  passwords,
                  50,
                  1,
                  punctuation_marks});
}

}  // namespace
}  // namespace passmint
