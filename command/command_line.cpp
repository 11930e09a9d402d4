// SPDX-License-Identifier: ISC
#include "command/command_line.h"

#include <cstdio>
#include <cstring>

#include "composition/length.h"
#include "text/code_points.h"
#include "text/number.h"
#include "text/views.h"

namespace passmint {

const std::string_view help_text =
    "Usage: passmint [OPTION]... LENGTH\n"
    "       passmint [OPTION]... -w WORDS\n"
    "       passmint\n"
    "Make strong random passwords of LENGTH characters, from 6 to 50:\n"
    "lowercase and uppercase letters, digits and punctuation in the shares\n"
    "3:3:2:2, no character twice, in shuffled order. Without arguments,\n"
    "passmint asks for a length, shows a password and offers another.\n"
    "\n"
    "  -n, --count=COUNT    make COUNT passwords, one per line (default 1)\n"
    "      --symbols=SET    take the punctuation from SET, for example\n"
    "                       --symbols='!#%+-=@_' (default: all 32 marks)\n"
    "  -w, --words=WORDS    make passphrases of WORDS distinct words\n"
    "                       (3 to 20) from the EFF's word list instead\n"
    "      --separator=SEP  join the words with SEP: up to 8 printable\n"
    "                       ASCII characters but letters (default -)\n"
    "      --capitalize     begin each word with an uppercase letter\n"
    "      --with-digit     put a digit after one of the words\n"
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
  words,
  separator,
  capitalize,
  with_digit,
  verbose,
  help,
  version,
};

struct option {
  char letter;             // its short form after '-', or '\0'
  std::string_view name;   // its long form after "--"
  std::string_view value;  // what its value is ("a count"), or "" for none
  option_effect effect;
};

constexpr option options[] = {
    {'n', "count", "a count", option_effect::count},
    {'\0', "symbols", "a set of symbols", option_effect::symbols},
    {'w', "words", "a number of words", option_effect::words},
    {'\0', "separator", "a separator", option_effect::separator},
    {'\0', "capitalize", "", option_effect::capitalize},
    {'\0', "with-digit", "", option_effect::with_digit},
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
  std::string_view length;  // data() is null when not given
  std::string_view count;
  std::string_view words;
  bool symbols = false;
  // The last option given that shapes passphrases only, or null.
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
      request.symbols = value;
      given.symbols = true;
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

// Each check below reads a value into the request, or makes the request a
// refusal naming what is wrong with it.

// LENGTH, for passwords.
void check_length(command_request& request, const given_arguments& given) {
  if (given.passphrase_option != nullptr) {
    request = refusal("option --", given.passphrase_option->name, shown::bare,
                      " goes only with --words");
    return;
  }
  const length_verdict verdict = classify_length(given.length);
  if (verdict.kind == answer_kind::not_a_number) {
    request = refusal("the length must be a number, not ", given.length,
                      shown::quoted);
    return;
  }
  if (verdict.kind != answer_kind::accepted) {
    request = refusal("the length must be from 6 to 50, not ", given.length,
                      shown::bare);
    return;
  }
  request.length = verdict.length;
  request.action = command_action::passwords;
}

// The number of words and the separator, for passphrases.
void check_words(command_request& request, const given_arguments& given) {
  if (given.length.data() != nullptr) {
    request = refusal("give a length or --words, not both");
    return;
  }
  // The options that shape passwords only. (--symbols is the one so far.)
  if (given.symbols) {
    request = refusal("option --symbols does not go with --words");
    return;
  }
  const whole_number number = read_number(given.words);
  if (!number.is_number) {
    request = refusal("the number of words must be a number, not ", given.words,
                      shown::quoted);
    return;
  }
  if (number.negative || number.too_large || number.magnitude < min_words ||
      number.magnitude > max_words) {
    request = refusal("the number of words must be from 3 to 20, not ",
                      given.words, shown::bare);
    return;
  }
  request.passphrase.words = static_cast<int>(number.magnitude);

  const std::string_view separator = request.passphrase.separator;
  const separator_problem problem = check_separator(separator);
  if (problem == separator_problem::too_long) {
    request = refusal("the separator may be at most 8 characters, not ",
                      separator, shown::quoted);
    return;
  }
  for (std::size_t i = 0; i < separator.size(); ++i) {
    const separator_problem character =
        check_separator(part_of(separator, i, 1));
    if (character != separator_problem::none) {
      const std::size_t size =
          utf8_sequence_size(static_cast<unsigned char>(separator[i]));
      request =
          refusal(character == separator_problem::letter
                      ? "the separator may hold no letter, not "
                      : "the separator may hold only printable ASCII, not ",
                  part_of(separator, i, size > 0 ? size : 1), shown::quoted);
      return;
    }
  }
  request.action = command_action::passphrases;
}

// COUNT.
void check_count(command_request& request, const given_arguments& given) {
  if (given.count.data() == nullptr) {
    return;
  }
  const whole_number number = read_number(given.count);
  if (!number.is_number) {
    request =
        refusal("the count must be a number, not ", given.count, shown::quoted);
    return;
  }
  if (number.negative || number.magnitude == 0) {
    request =
        refusal("the count must be at least 1, not ", given.count, shown::bare);
    return;
  }
  if (number.too_large) {
    request = refusal("the count must be at most 18446744073709551615, not ",
                      given.count, shown::bare);
    return;
  }
  request.count = number.magnitude;
}

// The symbol set.
void check_symbols(command_request& request, const given_arguments& given) {
  if (!given.symbols) {
    return;
  }
  const std::string_view set = request.symbols;
  if (set.empty()) {
    request = refusal("the symbol set is empty");
    return;
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (punctuation_marks.find(set[i]) == std::string_view::npos) {
      const std::size_t size =
          utf8_sequence_size(static_cast<unsigned char>(set[i]));
      request = refusal("the symbol set may hold only ASCII punctuation, not ",
                        part_of(set, i, size > 0 ? size : 1), shown::quoted);
      return;
    }
    if (set.find(set[i]) != i) {
      request = refusal("the symbol set holds ", part_of(set, i, 1),
                        shown::quoted, " twice");
      return;
    }
  }
  const auto needed =
      static_cast<std::size_t>(class_counts_for(request.length).punctuation);
  if (set.size() < needed) {
    std::array<char, problem_size> problem{};
    std::snprintf(problem.data(), problem.size(),
                  "%d characters take %zu symbols, but the set has only %zu",
                  request.length, needed, set.size());
    request = refusal(problem.data());
  }
}

// Judges the values and how the options go together once all arguments are
// read: a password's length or a passphrase's words, then the count, then
// the symbol set; the first problem is the one named.
void check_values(command_request& request, const given_arguments& given) {
  const bool words = given.words.data() != nullptr;
  for (auto* const check :
       {words ? check_words : check_length, check_count, check_symbols}) {
    check(request, given);
    if (request.problem_length != 0) {
      return;
    }
  }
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
      if (given.length.data() != nullptr) {
        return refusal("extra argument ", argument, shown::quoted);
      }
      given.length = argument;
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
      if (!o->value.empty() &&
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
        if (!value_of(rest, !rest.empty(), value)) {
          return lacking_value(*o, false);
        }
        at = argument.size();  // the rest of the argument was the value
      }
      if (take(*o, value, request, given)) {
        return request;
      }
    }
  }

  if (given.length.data() == nullptr && given.words.data() == nullptr) {
    if (!options_given) {
      return request;  // the dialogue
    }
    // An option that shapes passphrases says more than a missing length.
    if (given.passphrase_option == nullptr) {
      return refusal("the length is missing");
    }
  }
  check_values(request, given);
  return request;
}

}  // namespace passmint
