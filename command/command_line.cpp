// SPDX-License-Identifier: ISC
#include "command/command_line.h"

#include <cstdio>
#include <cstring>

#include "clipboard/clipboard.h"
#include "composition/length.h"
#include "text/code_points.h"
#include "text/number.h"
#include "text/views.h"

namespace passmint {

const std::string_view help_text =
    "Usage: passmint [OPTION]... [LENGTH [COUNT]]\n"
    "       passmint [OPTION]... -w WORDS\n"
    "       passmint\n"
    "Make strong random passwords of LENGTH characters, from 6 to 50 (16\n"
    "when options come without it): lowercase and uppercase letters, digits\n"
    "and punctuation in the shares 3:3:2:2, no character twice, in shuffled\n"
    "order. Without arguments, passmint asks for a length, shows a password\n"
    "and offers another.\n"
    "\n"
    "  -n, --count=COUNT    make COUNT passwords, one per line (default 1)\n"
    "      --symbols=SET    take the punctuation from SET, for example\n"
    "                       --symbols='!#%+-=@_' (default: all 32 marks)\n"
    "  -x, --exclude=CHARS  leave the characters of CHARS out\n"
    "  -B, --exclude-similar\n"
    "                       leave out characters easily taken for one\n"
    "                       another: I l O ' ` | (the digits all stay)\n"
    "      --letter-first   start with a letter\n"
    "  -w, --words=WORDS    make passphrases of WORDS distinct words\n"
    "                       (3 to 20) from the EFF's word list instead\n"
    "      --separator=SEP  join the words with SEP: up to 8 printable\n"
    "                       ASCII characters but letters (default -)\n"
    "      --capitalize     begin each word with an uppercase letter\n"
    "      --with-digit     put a digit after one of the words\n"
    "  -c, --copy[=SECONDS] put the password on the clipboard instead, "
    "unseen,\n"
    "                       and clear it after SECONDS, 1 to 600 (default 45)\n"
    "  -v, --verbose        write the passwords' strength in bits to\n"
    "                       standard error\n"
    "  -h, --help           show this help and exit (also /?)\n"
    "  -V, --version        show the versions and exit\n"
    "\n"
    "LENGTH, COUNT and WORDS may be written with digits of any script.\n"
    "\n"
    "Exit status: 0 on success, 1 when the entropy source, standard input\n"
    "or standard output fails, 2 for a usage error.\n"
    "Manual: man passmint (Windows: windows.md beside passmint.exe).\n";

namespace {

// An argument shown in a problem is cut short after this many bytes.
constexpr std::size_t longest_shown = 40;

// How an argument appears in a problem: in quotes, or bare (a number).
enum class shown { quoted, bare };

// Adds text to the problem; what does not fit the buffer is cut off.
void add(command_request& request, std::string_view text) {
  const std::size_t room = request.problem.size() - request.problem_length;
  const std::size_t taken = text.size() < room ? text.size() : room;
  std::memcpy(request.problem.data() + request.problem_length, text.data(),
              taken);
  request.problem_length += taken;
}

// Adds an argument as the user typed it, cut short at a character's start.
// A byte that is not part of a well-formed, printable character (a
// control, C1 ones included, a bidi override, a stray byte) is shown as
// '?', so that nothing quoted can act on the terminal or reorder the line.
void add_argument(command_request& request, std::string_view argument,
                  shown how) {
  add(request, how == shown::quoted ? "'" : "");
  std::size_t at = 0;
  while (at < argument.size()) {
    const std::string_view rest = part_of(argument, at);
    const std::size_t size =
        utf8_sequence_size(static_cast<unsigned char>(rest.front()));
    const std::string_view sequence = part_of(rest, 0, size > 0 ? size : 1);
    if (at + sequence.size() > longest_shown) {
      break;
    }
    const bool printable =
        sequence.size() == size && is_printable(decode_utf8(sequence));
    add(request, printable ? sequence : std::string_view("?"));
    at += printable ? sequence.size() : 1;
  }
  add(request, at < argument.size() ? "..." : "");
  add(request, how == shown::quoted ? "'" : "");
}

// A usage error naming `problem`.
command_request refusal(std::string_view problem) {
  command_request request;
  add(request, problem);
  return request;
}

// A usage error naming a problem with an argument: `before`, the argument,
// `after`.
command_request refusal(std::string_view before, std::string_view argument,
                        shown how, std::string_view after = "") {
  command_request request = refusal(before);
  add_argument(request, argument, how);
  add(request, after);
  return request;
}

// What an option does.
enum class option_effect {
  count,
  symbols,
  exclude,
  exclude_similar,
  letter_first,
  words,
  separator,
  capitalize,
  with_digit,
  copy,
  verbose,
  help,
  version,
};

struct option {
  char letter;             // its short form after '-', or '\0'
  std::string_view name;   // its long form after "--"
  std::string_view value;  // what its value is ("a count"), or "" for none
  option_effect effect;
  // A value that may be left out is given only attached: --copy=30, -c30.
  bool value_optional = false;
};

constexpr option options[] = {
    {'n', "count", "a count", option_effect::count},
    {'\0', "symbols", "a set of symbols", option_effect::symbols},
    {'x', "exclude", "the characters to leave out", option_effect::exclude},
    {'B', "exclude-similar", "", option_effect::exclude_similar},
    {'\0', "letter-first", "", option_effect::letter_first},
    {'w', "words", "a number of words", option_effect::words},
    {'\0', "separator", "a separator", option_effect::separator},
    {'\0', "capitalize", "", option_effect::capitalize},
    {'\0', "with-digit", "", option_effect::with_digit},
    {'c', "copy", "seconds", option_effect::copy, true},
    {'v', "verbose", "", option_effect::verbose},
    {'h', "help", "", option_effect::help},
    {'V', "version", "", option_effect::version},
};

// "option -n needs a count", "option --count needs a count".
command_request lacking_value(const option& o, bool long_form) {
  command_request request = refusal("option ");
  if (long_form) {
    add(request, "--");
    add(request, o.name);
  } else {
    add(request, "-");
    add(request, {&o.letter, 1});
  }
  add(request, " needs ");
  add(request, o.value);
  return request;
}

const option* option_named(std::string_view name) {
  for (const option& o : options) {
    if (o.name == name) {
      return &o;
    }
  }
  return nullptr;
}

const option* option_lettered(char letter) {
  for (const option& o : options) {
    if (o.letter == letter && letter != '\0') {
      return &o;
    }
  }
  return nullptr;
}

// The arguments as given, before their values are judged.
struct given_arguments {
  std::string_view length;          // data() is null when not given
  std::string_view count;           // with -n
  std::string_view count_argument;  // after LENGTH
  std::string_view symbols;
  std::string_view excluded;
  bool exclude_similar = false;
  bool copy = false;
  std::string_view copy_seconds;  // data() is null when not given
  std::string_view words;         // with -w
  // The last option given that shapes only passwords, or only
  // passphrases; null when none was.
  const option* password_option = nullptr;
  const option* passphrase_option = nullptr;
};

// Takes an option and its value. Returns true when it settles the request
// at once (help, version), whatever follows.
bool take(const option& o, std::string_view value, command_request& request,
          given_arguments& given) {
  switch (o.effect) {
    case option_effect::count:
      given.count = value;
      return false;
    case option_effect::symbols:
      given.symbols = value;
      given.password_option = &o;
      return false;
    case option_effect::exclude:
      given.excluded = value;
      given.password_option = &o;
      return false;
    case option_effect::exclude_similar:
      given.exclude_similar = true;
      given.password_option = &o;
      return false;
    case option_effect::letter_first:
      request.rules.letter_first = true;
      given.password_option = &o;
      return false;
    case option_effect::words:
      given.words = value;
      return false;
    case option_effect::separator:
      request.passphrase.separator = value;
      given.passphrase_option = &o;
      return false;
    case option_effect::capitalize:
      request.passphrase.capitalize = true;
      given.passphrase_option = &o;
      return false;
    case option_effect::with_digit:
      request.passphrase.with_digit = true;
      given.passphrase_option = &o;
      return false;
    case option_effect::copy:
      given.copy = true;
      given.copy_seconds = value;
      return false;
    case option_effect::verbose:
      request.verbose = true;
      return false;
    case option_effect::help:
      request.action = command_action::help;
      return true;
    case option_effect::version:
      request.action = command_action::version;
      return true;
  }
  return false;
}

// What a class of characters is called in a problem.
std::string_view plural_of(character_class c) {
  switch (c) {
    case character_class::lowercase:
      return "lowercase letters";
    case character_class::uppercase:
      return "uppercase letters";
    case character_class::digit:
      return "digits";
    case character_class::punctuation:
      return "symbols";
  }
  return "";
}

// Checks a set of symbols given with --symbols.
command_request checked_symbols(command_request request, std::string_view set) {
  if (set.empty()) {
    return refusal("the symbol set is empty");
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (punctuation_marks.find(set[i]) == std::string_view::npos) {
      const std::size_t size =
          utf8_sequence_size(static_cast<unsigned char>(set[i]));
      return refusal("the symbol set may hold only ASCII punctuation, not ",
                     part_of(set, i, size > 0 ? size : 1), shown::quoted);
    }
    if (set.find(set[i]) != i) {
      return refusal("the symbol set holds ", part_of(set, i, 1), shown::quoted,
                     " twice");
    }
  }
  return request;
}

// Checks the characters given with -x: printable ASCII, the space included.
command_request checked_exclusions(command_request request,
                                   std::string_view excluded) {
  for (std::size_t i = 0; i < excluded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(excluded[i]);
    if (byte < ' ' || byte > '~') {
      const std::size_t size = utf8_sequence_size(byte);
      return refusal(
          "the characters to leave out may be only printable ASCII, not ",
          part_of(excluded, i, size > 0 ? size : 1), shown::quoted);
    }
  }
  return request;
}

// Checks the clipboard's seconds; `request` holds the count, which was
// given as `count`, of what is made (`one`: "one password").
command_request checked_copy(command_request request, std::string_view count,
                             const given_arguments& given,
                             std::string_view one) {
  if (request.count != 1) {
    command_request refused =
        refusal("--copy makes ", one, shown::bare, ", not ");
    add_argument(refused, count, shown::bare);
    // `-c 30 16` read as a length of 30 and a count of 16 meant 30 seconds.
    if (given.copy_seconds.data() == nullptr &&
        count.data() == given.count_argument.data()) {
      add(refused, " (the seconds go attached: -c30 or --copy=30)");
    }
    return refused;
  }
  request.copy_seconds = clipboard_default_seconds;
  if (given.copy_seconds.data() != nullptr) {
    const whole_number number = read_number(given.copy_seconds);
    if (!number.is_number) {
      return refusal("the seconds of --copy must be a number, not ",
                     given.copy_seconds, shown::quoted);
    }
    if (number.negative || number.too_large || number.magnitude == 0 ||
        number.magnitude > clipboard_max_seconds) {
      return refusal("the seconds of --copy must be from 1 to 600, not ",
                     given.copy_seconds, shown::bare);
    }
    request.copy_seconds = static_cast<unsigned>(number.magnitude);
  }
  return request;
}

// Reads COUNT, if given as `count`, into the request, or makes the request
// a refusal; in place, since the request is a few hundred bytes.
void check_count(command_request& request, std::string_view count) {
  if (count.data() == nullptr) {
    return;
  }
  const whole_number number = read_number(count);
  if (!number.is_number) {
    request = refusal("the count must be a number, not ", count, shown::quoted);
  } else if (number.negative || number.magnitude == 0) {
    request = refusal("the count must be at least 1, not ", count, shown::bare);
  } else if (number.too_large) {
    request = refusal("the count must be at most 18446744073709551615, not ",
                      count, shown::bare);
  } else {
    request.count = number.magnitude;
  }
}

// Checks what -w asks for: the number of words, the separator, the count
// and the clipboard's seconds, and that nothing that shapes only passwords
// is given with it.
command_request checked_passphrases(command_request request,
                                    const given_arguments& given) {
  if (given.length.data() != nullptr) {
    return refusal("give a length or --words, not both");
  }
  if (given.password_option != nullptr) {
    return refusal("option --", given.password_option->name, shown::bare,
                   " does not go with --words");
  }
  const whole_number number = read_number(given.words);
  if (!number.is_number) {
    return refusal("the number of words must be a number, not ", given.words,
                   shown::quoted);
  }
  if (number.negative || number.too_large || number.magnitude < min_words ||
      number.magnitude > max_words) {
    return refusal("the number of words must be from 3 to 20, not ",
                   given.words, shown::bare);
  }
  request.passphrase.words = static_cast<int>(number.magnitude);

  const std::string_view separator = request.passphrase.separator;
  if (check_separator(separator) == separator_problem::too_long) {
    return refusal("the separator may be at most 8 characters, not ", separator,
                   shown::quoted);
  }
  for (std::size_t i = 0; i < separator.size(); ++i) {
    const separator_problem problem = check_separator(part_of(separator, i, 1));
    if (problem != separator_problem::none) {
      const std::size_t size =
          utf8_sequence_size(static_cast<unsigned char>(separator[i]));
      return refusal(problem == separator_problem::letter
                         ? "the separator may hold no letter, not "
                         : "the separator may hold only printable ASCII, not ",
                     part_of(separator, i, size > 0 ? size : 1), shown::quoted);
    }
  }

  check_count(request, given.count);
  if (problem_of(request).empty() && given.copy) {
    request = checked_copy(request, given.count, given, "one passphrase");
  }
  if (problem_of(request).empty()) {
    request.action = command_action::passphrases;
  }
  return request;
}

// Checks LENGTH, COUNT, the sets and the clipboard's seconds once all
// arguments are read, and makes the pools; or, with -w, what passphrases
// take.
command_request checked(command_request request, const given_arguments& given) {
  if (given.words.data() != nullptr) {
    return checked_passphrases(request, given);
  }
  if (given.passphrase_option != nullptr) {
    return refusal("option --", given.passphrase_option->name, shown::bare,
                   " goes only with --words");
  }
  if (given.length.data() != nullptr) {
    const length_verdict verdict = classify_length(given.length);
    if (verdict.kind == answer_kind::not_a_number) {
      return refusal("the length must be a number, not ", given.length,
                     shown::quoted);
    }
    if (verdict.kind != answer_kind::accepted) {
      return refusal("the length must be from 6 to 50, not ", given.length,
                     shown::bare);
    }
    request.length = verdict.length;
  }

  if (given.count.data() != nullptr && given.count_argument.data() != nullptr) {
    return refusal("the count is given both with -n and as ",
                   given.count_argument, shown::quoted);
  }
  const std::string_view count =
      given.count.data() != nullptr ? given.count : given.count_argument;
  check_count(request, count);
  if (problem_of(request).empty() && given.copy) {
    request = checked_copy(request, count, given, "one password");
  }
  if (!problem_of(request).empty()) {
    return request;
  }

  const std::string_view symbols =
      given.symbols.data() != nullptr ? given.symbols : punctuation_marks;
  if (given.symbols.data() != nullptr) {
    request = checked_symbols(request, symbols);
  }
  if (problem_of(request).empty()) {
    request = checked_exclusions(request, given.excluded);
  }
  if (!problem_of(request).empty()) {
    return request;
  }
  request.rules.pools =
      make_pools(symbols, given.excluded, given.exclude_similar);
  character_class short_of{};
  if (!pools_suffice(request.rules.pools, request.length, short_of)) {
    // Nothing excluded from it, a class can fall short only for the set of
    // symbols given.
    const std::size_t whole = pool_of(make_pools(symbols), short_of).size();
    const std::size_t left = pool_of(request.rules.pools, short_of).size();
    std::array<char, problem_size> problem{};
    const std::string_view noun = plural_of(short_of);
    std::snprintf(problem.data(), problem.size(),
                  left < whole ? "%d characters take %d %.*s, but only %zu "
                                 "are left"
                               : "%d characters take %d %.*s, but the set "
                                 "has only %zu",
                  request.length,
                  taken_from(class_counts_for(request.length), short_of),
                  static_cast<int>(noun.size()), noun.data(), left);
    return refusal(problem.data());
  }
  request.action = command_action::passwords;
  return request;
}

}  // namespace

std::string_view problem_of(const command_request& request) {
  return {request.problem.data(), request.problem_length};
}

command_request parse_command_line(std::span<const char* const> arguments) {
  command_request request;
  given_arguments given;
  bool options_given = false;
  bool options_ended = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The value of an option that takes one: attached, or the next argument.
    auto value_of = [&](std::string_view attached, bool is_attached,
                        std::string_view& value) {
      if (is_attached) {
        value = attached;
        return true;
      }
      if (i + 1 == arguments.size()) {
        return false;
      }
      value = arguments[++i];
      return true;
    };

    const bool is_option = !options_ended && argument != "-" &&
                           (begins_with(argument, "-") || argument == "/?") &&
                           !read_number(argument).is_number;
    if (!is_option) {
      if (given.length.data() == nullptr) {
        given.length = argument;
      } else if (given.count_argument.data() == nullptr) {
        given.count_argument = argument;
      } else {
        return refusal("extra argument ", argument, shown::quoted);
      }
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "/?") {
      request.action = command_action::help;
      return request;
    }
    options_given = true;

    if (begins_with(argument, "--")) {
      const std::size_t equals = argument.find('=');
      const std::string_view name = part_of(argument, 0, equals);
      const bool has_value = equals != std::string_view::npos;
      const option* o = option_named(part_of(name, 2));
      if (o == nullptr) {
        return refusal("unknown option ", name, shown::quoted);
      }
      std::string_view value;
      if (o->value.empty() && has_value) {
        return refusal("option ", name, shown::bare, " takes no value");
      }
      if (o->value_optional) {
        value = has_value ? part_of(argument, equals + 1) : std::string_view();
      } else if (!o->value.empty() &&
                 !value_of(part_of(argument, equals + 1), has_value, value)) {
        return lacking_value(*o, true);
      }
      if (take(*o, value, request, given)) {
        return request;
      }
      continue;
    }

    // One or more short options after a single '-': -v, -vn5, -n 5.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const char letter = argument[at];
      const option* o = option_lettered(letter);
      if (o == nullptr) {
        // The option alone, unless it is part of a character beyond ASCII.
        const std::array<char, 2> alone{'-', letter};
        return refusal("unknown option ",
                       static_cast<unsigned char>(letter) < 0x80U
                           ? std::string_view(alone.data(), alone.size())
                           : argument,
                       shown::quoted);
      }
      std::string_view value;
      if (!o->value.empty()) {
        const std::string_view rest = part_of(argument, at + 1);
        if (o->value_optional) {
          value = rest.empty() ? std::string_view() : rest;
        } else if (!value_of(rest, !rest.empty(), value)) {
          return lacking_value(*o, false);
        }
        at = argument.size();  // the rest of the argument was the value
      }
      if (take(*o, value, request, given)) {
        return request;
      }
    }
  }

  if (given.length.data() == nullptr && !options_given) {
    return request;  // the dialogue
  }
  return checked(request, given);
}

}  // namespace passmint
