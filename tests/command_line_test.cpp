// SPDX-License-Identifier: ISC
#include "command/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace passmint {
namespace {

// What a command line should come to: an action with its settings.
struct command_case {
  std::vector<const char*> arguments;
  command_action action;
  int length = default_length;
  std::uint64_t count = 1;
  std::string_view symbols = punctuation_marks;
  bool verbose = false;
  // What the pools are made without.
  std::string_view excluded = {};
  bool similar_excluded = false;
  bool letter_first = false;
  unsigned copy_seconds = 0;
};

// A command line refused, and the exact problem its usage error names.
struct refused_case {
  std::vector<const char*> arguments;
  std::string_view problem;
};

std::string shown(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) {
    text += text.empty() ? "" : " ";
    text += argument;
  }
  return "[" + text + "]";
}

void expect_command(const command_case& c) {
  const command_request request = parse_command_line(c.arguments);
  const std::string arguments = shown(c.arguments);
  EXPECT_EQ(problem_of(request), "") << arguments;
  EXPECT_EQ(request.action, c.action) << arguments;
  if (c.action == command_action::passwords) {
    EXPECT_EQ(request.length, c.length) << arguments;
    EXPECT_EQ(request.count, c.count) << arguments;
    const character_pools pools =
        make_pools(c.symbols, c.excluded, c.similar_excluded);
    EXPECT_EQ(request.rules.pools.characters, pools.characters) << arguments;
    EXPECT_EQ(request.rules.pools.starts, pools.starts) << arguments;
    EXPECT_EQ(request.rules.letter_first, c.letter_first) << arguments;
    EXPECT_EQ(request.verbose, c.verbose) << arguments;
    EXPECT_EQ(request.copy_seconds, c.copy_seconds) << arguments;
  }
}

void expect_refusal(const refused_case& c) {
  const command_request request = parse_command_line(c.arguments);
  EXPECT_EQ(problem_of(request), c.problem) << shown(c.arguments);
}

constexpr auto passwords = command_action::passwords;

TEST(CommandLine, ReadsEveryFormOfTheOptions) {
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
  };
  for (const command_case& c : cases) {
    expect_command(c);
  }
}

TEST(CommandLine, NamesEachUsageError) {
  const refused_case cases[] = {
      {{"5"}, "the length must be from 6 to 50, not 5"},
      {{"51"}, "the length must be from 6 to 50, not 51"},
      {{"-3"}, "the length must be from 6 to 50, not -3"},
      {{"abc"}, "the length must be a number, not 'abc'"},
      {{""}, "the length must be a number, not ''"},
      {{"-"}, "the length must be a number, not '-'"},
      {{"--", "-v"}, "the length must be a number, not '-v'"},
      // What could act on the terminal shows as '?', a byte at a time: C0
      // and C1 controls, a bidi override, bytes that are not UTF-8.
      {{"1\x1b[2J"}, "the length must be a number, not '1?[2J'"},
      {{"1\xc2\x9b"
        "31m"},
       "the length must be a number, not '1??31m'"},
      {{"\x9b"
        "31m\xe2\x80\xae"
        "x"},
       "the length must be a number, not '?31m???x'"},
      {{"\xe2\x81\xa6\xc3\xa9\xf0\x9f"},
       "the length must be a number, not '???\xc3\xa9?"
       "?'"},
      {{"123456789012345678901234567890123456789012345"},
       "the length must be from 6 to 50, not "
       "1234567890123456789012345678901234567890..."},
      {{"12", "13", "14"}, "extra argument '14'"},
      {{"-n", "2", "12", "13"}, "the count is given both with -n and as '13'"},
      {{"12", "0"}, "the count must be at least 1, not 0"},
      {{"--bogus", "12"}, "unknown option '--bogus'"},
      {{"--bogus=1", "12"}, "unknown option '--bogus'"},
      {{"-q", "12"}, "unknown option '-q'"},
      {{"-vq", "12"}, "unknown option '-q'"},
      {{"12", "-x"}, "option -x needs the characters to leave out"},
      {{"12", "--letter-first=yes"}, "option --letter-first takes no value"},
      {{"-x", "a\tb", "12"},
       "the characters to leave out may be only printable ASCII, not '?'"},
      {{"-x", "\u00e9", "12"},
       "the characters to leave out may be only printable ASCII, not "
       "'\u00e9'"},
      // A pool that exclusions leave too small for the length's share.
      {{"-x", "0123", "33"},
       "33 characters take 7 digits, but only 6 are left"},
      {{"-x", "abcdefghijklmnopqrstuvw", "20"},
       "20 characters take 6 lowercase letters, but only 3 are left"},
      {{"-Bx", "ABCDEFGHJKLMNPQRSTUVW", "12"},
       "12 characters take 4 uppercase letters, but only 3 are left"},
      {{"--symbols=!#$", "-x", "#", "16"},
       "16 characters take 3 symbols, but only 2 are left"},
      {{"--help=me"}, "option --help takes no value"},
      {{"12", "-n"}, "option -n needs a count"},
      {{"12", "--count"}, "option --count needs a count"},
      {{"12", "--symbols"}, "option --symbols needs a set of symbols"},
      {{"-n", "0", "12"}, "the count must be at least 1, not 0"},
      {{"-n", "-2", "12"}, "the count must be at least 1, not -2"},
      {{"-n", "two", "12"}, "the count must be a number, not 'two'"},
      {{"-n", "18446744073709551616", "12"},
       "the count must be at most 18446744073709551615, not "
       "18446744073709551616"},
      {{"--symbols=", "12"}, "the symbol set is empty"},
      {{"--symbols=!#a", "12"},
       "the symbol set may hold only ASCII punctuation, not 'a'"},
      {{"--symbols=! #", "12"},
       "the symbol set may hold only ASCII punctuation, not ' '"},
      {{"--symbols=!\u20ac#", "12"},
       "the symbol set may hold only ASCII punctuation, not '\u20ac'"},
      {{"--symbols=!#!", "12"}, "the symbol set holds '!' twice"},
      // Sixteen characters take three punctuation marks, fifty take ten.
      {{"--symbols=!#", "16"},
       "16 characters take 3 symbols, but the set has only 2"},
      {{"--symbols=!#$%&()*+", "50"},
       "50 characters take 10 symbols, but the set has only 9"},
      {{"-n", "2", "-c", "16"}, "--copy makes one password, not 2"},
      {{"--copy=0", "16"},
       "the seconds of --copy must be from 1 to 600, not 0"},
      {{"-c601", "16"}, "the seconds of --copy must be from 1 to 600, not 601"},
      {{"--copy=-5", "16"},
       "the seconds of --copy must be from 1 to 600, not -5"},
      {{"--copy=99999999999999999999", "16"},
       "the seconds of --copy must be from 1 to 600, not "
       "99999999999999999999"},
      {{"--copy=", "16"}, "the seconds of --copy must be a number, not ''"},
      {{"-c1m", "16"}, "the seconds of --copy must be a number, not '1m'"},
      // The first problem is the one named.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
  };
  for (const refused_case& c : cases) {
    expect_refusal(c);
  }
}

TEST(CommandLine, TakesTheWholeSetWhenItIsLargeEnough) {
  expect_command(
      {{"--symbols=!#$%&()*+,", "50"}, passwords, 50, 1, "!#$%&()*+,"});
  expect_command({{"--symbols", std::string(punctuation_marks).c_str(), "50"},
                  passwords,
                  50,
                  1,
                  punctuation_marks});
}

}  // namespace
}  // namespace passmint
