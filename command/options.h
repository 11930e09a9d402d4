// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_OPTIONS_H_
#define PASSMINT_COMMAND_OPTIONS_H_

// The command's options, one row each: the parser reads the arguments by
// this table (command_line.cpp), --help shows its lines from it
// (help_text.cpp), and tools that run at build time, such as a generator of
// shell completions, include this header alone: it uses nothing but the
// standard library's headers, nothing else of passmint.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passmint {

// Each option, by its row's place in `options`, which holds the rows in
// this order.
enum class option_id : std::uint8_t {
  count,
  symbols,
  exclude,
  exclude_similar,
  letter_first,
  rules,
  site,
  site_rules,
  no_symbols,
  pin,
  words,
  separator,
  capitalize,
  with_digit,
  word_list,
  length_limit,
  copy,
  verbose,
  help,
  version,
};

// Whether an option takes a value, and how it is given.
enum class option_value : std::uint8_t {
  none,      // --letter-first; --letter-first=yes is a usage error
  required,  // attached (--count=5, -n5) or the next argument (-n 5)
  optional,  // only attached (--copy=30, -c30): after --copy, 30 is LENGTH
};

// What a value is, for a completion to offer the right things.
enum class value_kind : std::uint8_t {
  none,    // the option takes no value
  number,  // digits
  text,    // free text: nothing to offer
  file,    // the name of a file
  word,    // one of the option's `words`
};

// What an option shapes, and so which others it goes with.
enum class option_scope : std::uint8_t {
  any,
  passwords,    // only passwords: not with --words
  passphrases,  // only passphrases: only with --words
};

struct option {
  option_id id{};
  char letter = '\0';       // its short form after '-', or none
  std::string_view name{};  // its long form after "--"
  option_value takes = option_value::none;
  value_kind kind = value_kind::none;
  std::string_view value_name{};  // the value as --help names it: "COUNT"
  std::string_view needs{};       // the usage error's noun for it: "a count"
  std::string_view words{};       // with value_kind::word: the words, by spaces
  option_scope scope = option_scope::any;
  // Whether it wins over every argument after it, and the run does only
  // what it asks (--help).
  bool settles = false;
  // What --help says of it: lines of up to 54 columns, LF between them.
  std::string_view help{};
};

inline constexpr std::array options{
    option{.id = option_id::count,
           .letter = 'n',
           .name = "count",
           .takes = option_value::required,
           .kind = value_kind::number,
           .value_name = "COUNT",
           .needs = "a count",
           .help = "make COUNT passwords, one per line (default 1)"},
    option{.id = option_id::symbols,
           .name = "symbols",
           .takes = option_value::required,
           .kind = value_kind::text,
           .value_name = "SET",
           .needs = "a set of symbols",
           .scope = option_scope::passwords,
           .help = "take the punctuation from SET, for example\n"
                   "--symbols='!#%+-=@_' (default: all 32 marks)"},
    option{.id = option_id::exclude,
           .letter = 'x',
           .name = "exclude",
           .takes = option_value::required,
           .kind = value_kind::text,
           .value_name = "CHARS",
           .needs = "the characters to leave out",
           .scope = option_scope::passwords,
           .help = "leave the characters of CHARS out"},
    option{.id = option_id::exclude_similar,
           .letter = 'B',
           .name = "exclude-similar",
           .scope = option_scope::passwords,
           .help = "leave out characters easily taken for one\n"
                   "another: I l O ' ` | (the digits all stay)"},
    option{.id = option_id::letter_first,
           .name = "letter-first",
           .scope = option_scope::passwords,
           .help = "start with a letter"},
    option{.id = option_id::rules,
           .name = "rules",
           .takes = option_value::required,
           .kind = value_kind::text,
           .value_name = "RULES",
           .needs = "the rules",
           .scope = option_scope::passwords,
           .help = "make passwords that fit RULES, written in the\n"
                   "password-rules language, for example\n"
                   "--rules='required: upper; allowed: lower, digit'"},
    option{.id = option_id::site,
           .name = "site",
           .takes = option_value::required,
           .kind = value_kind::text,
           .value_name = "HOST",
           .needs = "a host name",
           .scope = option_scope::passwords,
           .help = "fit the passwords to the rules of HOST (a host\n"
                   "name or URL) in the list of sites' rules"},
    option{.id = option_id::site_rules,
           .name = "site-rules",
           .takes = option_value::required,
           .kind = value_kind::file,
           .value_name = "FILE",
           .needs = "a file",
           .scope = option_scope::passwords,
           .help = "read that list from FILE, Apple's\n"
                   "password-rules.json (default: see FILES in\n"
                   "the manual)"},
    option{.id = option_id::no_symbols,
           .name = "no-symbols",
           .scope = option_scope::passwords,
           .help = "letters and digits only, each at least once"},
    option{.id = option_id::pin,
           .name = "pin",
           .scope = option_scope::passwords,
           .help = "digits only, 6 unless LENGTH says otherwise"},
    option{.id = option_id::words,
           .letter = 'w',
           .name = "words",
           .takes = option_value::required,
           .kind = value_kind::number,
           .value_name = "WORDS",
           .needs = "a number of words",
           .help = "make passphrases of WORDS distinct words\n"
                   "(3 to 20) from the EFF's word list instead"},
    option{.id = option_id::separator,
           .name = "separator",
           .takes = option_value::required,
           .kind = value_kind::text,
           .value_name = "SEP",
           .needs = "a separator",
           .scope = option_scope::passphrases,
           .help = "join the words with SEP: up to 8 printable\n"
                   "ASCII characters but letters (default -)"},
    option{.id = option_id::capitalize,
           .name = "capitalize",
           .scope = option_scope::passphrases,
           .help = "begin each word with an uppercase letter"},
    option{.id = option_id::with_digit,
           .name = "with-digit",
           .scope = option_scope::passphrases,
           .help = "put a digit after one of the words"},
    option{.id = option_id::word_list,
           .name = "word-list",
           .takes = option_value::required,
           .kind = value_kind::file,
           .value_name = "FILE",
           .needs = "a file of words",
           .scope = option_scope::passphrases,
           .help = "take the words from FILE instead: UTF-8, a word\n"
                   "a line, at least 1024 of them"},
    option{.id = option_id::length_limit,
           .name = "max-length",
           .takes = option_value::required,
           .kind = value_kind::number,
           .value_name = "MAX",
           .needs = "a number of characters",
           .scope = option_scope::passphrases,
           .help = "make only passphrases of at most MAX characters,\n"
                   "each of them as likely as the others"},
    option{.id = option_id::copy,
           .letter = 'c',
           .name = "copy",
           .takes = option_value::optional,
           .kind = value_kind::number,
           .value_name = "SECONDS",
           .help = "put the password on the clipboard instead, unseen,\n"
                   "and clear it after SECONDS, 1 to 600 (default 45)"},
    option{.id = option_id::verbose,
           .letter = 'v',
           .name = "verbose",
           .help = "write the passwords' strength in bits to\n"
                   "standard error"},
    option{.id = option_id::help,
           .letter = 'h',
           .name = "help",
           .settles = true,
           .help = "show this help and exit (also /?)"},
    option{.id = option_id::version,
           .letter = 'V',
           .name = "version",
           .settles = true,
           .help = "show the versions and exit"},
};

// The row of option `id`.
constexpr const option& option_of(option_id id) {
  return options[static_cast<std::size_t>(id)];
}

constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (static_cast<std::size_t>(options[i].id) != i) {
      return false;
    }
  }
  return true;
}
static_assert(rows_in_order(), "each row at its option_id's place");

}  // namespace passmint

#endif  // PASSMINT_COMMAND_OPTIONS_H_
