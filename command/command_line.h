// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_COMMAND_LINE_H_
#define PASSMINT_COMMAND_COMMAND_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "composition/passphrase.h"
#include "composition/password.h"

namespace passmint {

// What the arguments ask for.
enum class command_action {
  dialogue,     // no arguments: the console dialogue
  passwords,    // LENGTH, with or without options
  passphrases,  // -w WORDS, with or without options
  help,         // -h, --help, /?
  version,      // -V, --version
};

// The usage errors the arguments can make. Each is worded once, where
// command/given_arguments.cpp makes it, and tests/fixtures/usage_errors.txt
// shows each as users read it.
enum class usage_error : std::uint8_t {
  none,
  extra_argument,      // an argument after LENGTH and COUNT
  unknown_option,      // a long option, or an argument of short ones
  unknown_letter,      // a short option, by its letter
  takes_no_value,      // a long option that takes none, given one
  needs_value,         // a long option without its value
  letter_needs_value,  // a short option without its value, by its letter
  length_not_a_number,
  length_out_of_range,
  count_not_a_number,
  count_below_one,
  count_too_large,
  count_given_twice,  // with -n and as COUNT
  excluded_not_ascii,
  symbols_empty,
  symbol_not_punctuation,
  symbol_twice,
  class_short,         // exclusions leave a class too few characters
  class_short_in_set,  // the symbol set is too small for the length
  copy_of_passwords,   // --copy with a count above 1
  copy_seconds_apart,  // so, the count given as COUNT: -c 30 16
  copy_of_passphrases,
  copy_seconds_not_a_number,
  copy_seconds_out_of_range,
  words_not_a_number,
  words_out_of_range,
  max_length_not_a_number,
  max_length_below_one,
  max_length_too_short,  // names nothing: shows the shortest passphrase
  max_length_too_large,  // names nothing: the table would not fit
  word_list_unsound,     // the file's name, and what the reader found
  words_and_length,
  option_not_with_words,   // one that shapes only passwords, with --words
  option_only_with_words,  // one that shapes only passphrases, without
  separator_too_long,
  separator_letter,
  separator_not_printable,
  rules_together,      // two of --rules, --site, --no-symbols and --pin
  symbols_with_rules,  // --symbols with one of them
  site_rules_without_site,
  site_not_a_host,
  rules_unusable,  // rules that make no password as asked, by the problem
  rule_length_out_of_range,
};

inline constexpr std::size_t problem_size = 256;

// The length of a password when options are given without one.
inline constexpr int default_length = 16;

// Where the rules that passwords are fitted to come from.
enum class rule_source : std::uint8_t {
  none,        // no rules: the standard password
  given,       // --rules
  site,        // --site, from the list of sites' rules
  no_symbols,  // --no-symbols: no_symbols_rules
  pin,         // --pin: pin_rules
};

// The rules a request's passwords are fitted to, and what shapes them. The
// request's length is theirs: under --rules, --no-symbols and --pin judged
// against the lengths of the rules; under --site the one given, 4 to 94,
// which the site's rules judge once the list is read, or else 16 for the
// standard password of a site the list does not name. The views are parts
// of the arguments.
struct rule_request {
  rule_source source = rule_source::none;
  std::string_view text;  // the rules; for --site, none until the list is read
  std::string_view site;  // --site's HOST, a host name or URL
  // --site-rules's file, a NUL-terminated argument, or nullptr for the
  // default places.
  const char* list = nullptr;
  std::string_view excluded;     // -x's characters
  bool exclude_similar = false;  // -B
  std::string_view length;       // LENGTH as given; data() is null without
  // For --site: whether the arguments make a standard password, which a
  // site the list does not name gets (request.rules are then its pools).
  bool standard_possible = false;
};

struct command_request {
  command_action action = command_action::dialogue;
  int length = default_length;
  std::uint64_t count = 1;
  password_rules rules;  // the pools, after --symbols, -x and -B
  passphrase_settings passphrase{min_words};  // its words from -w
  // The file named by --word-list, which the parser does not read (data()
  // null without it; a whole argument's end, so that a NUL follows), and
  // the characters --max-length allows a passphrase (0 without it).
  std::string_view word_list_file;
  std::size_t max_length = 0;
  rule_request fit;  // what the passwords fit: no rules unless asked
  bool verbose = false;
  // With -c, --copy: the seconds the password or passphrase stays on the
  // clipboard, instead of being written; 0 without.
  unsigned copy_seconds = 0;
  // When the arguments make no sense: which usage error, and one line that
  // says so, without a line end, which shows what it names (an argument,
  // part of one or an option) at [subject_at, subject_at + subject_size),
  // or at 0, 0 when it names nothing. The rest of the request is then not
  // to be used.
  usage_error error = usage_error::none;
  std::array<char, problem_size> problem{};
  std::size_t problem_length = 0;
  std::size_t subject_at = 0;
  std::size_t subject_size = 0;
};

// The problem with the arguments, or nothing when they make sense.
std::string_view problem_of(const command_request& request);

// What the problem names, as it shows it.
std::string_view subject_of(const command_request& request);

// Reads the arguments that follow the program's name, in UTF-8: options,
// and LENGTH and COUNT, as pwgen takes them (`passmint 16 5` is `passmint -n
// 5 16`); options given without a LENGTH make passwords of default_length,
// and no arguments at all ask for the dialogue. With -w WORDS, passphrases:
// then no LENGTH is given, and no option that shapes only passwords, nor
// one that shapes only passphrases without -w. Options come in any order
// before or after LENGTH; `--` ends them, and an argument that reads as a
// number (-5) is never an option. -h, --help or --version wins over
// everything after it, and so does an argument that cannot be read (an
// unknown option, one too many); the values of LENGTH, COUNT, the sets,
// the words and the separator, and which options go together, are judged
// once every argument is read, so `passmint 5 --help` shows the help. An
// argument quoted in a problem shows every byte that is not part of a
// printable character as '?', so that it cannot act on the terminal.
command_request parse_command_line(std::span<const char* const> arguments);

// The usage text that --help writes, with LF line ends.
extern const std::string_view help_text;

// The line that follows every usage error.
inline constexpr std::string_view usage_hint = "Try 'passmint --help'.";

}  // namespace passmint

#endif  // PASSMINT_COMMAND_COMMAND_LINE_H_
