// SPDX-License-Identifier: ISC
#include "command/command_line.h"

#include <cstdio>

#include "dialogue/answer.h"
#include "text/code_points.h"
#include "text/number.h"

namespace passmint {

const std::string_view help_text =
    "Usage: passmint [OPTION]... LENGTH\n"
    "       passmint\n"
    "Make strong random passwords of LENGTH characters, from 6 to 50:\n"
    "lowercase and uppercase letters, digits and punctuation in the shares\n"
    "3:3:2:2, no character twice, in shuffled order. Without arguments,\n"
    "passmint asks for a length, shows a password and offers another.\n"
    "\n"
    "  -n, --count=COUNT    make COUNT passwords, one per line (default 1)\n"
    "      --symbols=SET    take the punctuation from SET, for example\n"
    "                       --symbols='!#%+-=@_' (default: all 32 marks)\n"
    "  -v, --verbose        write the passwords' strength in bits to\n"
    "                       standard error\n"
    "  -h, --help           show this help and exit (also /?)\n"
    "  -V, --version        show the versions and exit\n"
    "\n"
    "LENGTH and COUNT may be written with digits of any script.\n"
    "\n"
    "Exit status: 0 on success, 1 when the entropy source, standard input\n"
    "or standard output fails, 2 for a usage error.\n"
    "Manual: man passmint (Windows: windows.md beside passmint.exe).\n";

namespace {

// `text` from byte `start` on, for at most `size` bytes. (substr would do,
// but its range check needs the C++ run-time library, which the program
// does without.)
std::string_view part_of(std::string_view text, std::size_t start,
                         std::size_t size = std::string_view::npos) {
  text.remove_prefix(start < text.size() ? start : text.size());
  return {text.data(), size < text.size() ? size : text.size()};
}

// An argument shown in a problem is cut short after this many bytes.
constexpr std::size_t longest_shown = 40;

// How an argument appears in a problem: in quotes, or bare (a number).
enum class shown { quoted, bare };

// Adds text to the problem; what does not fit the buffer is cut off.
void add(command_request& request, std::string_view text) {
  const std::size_t room = request.problem.size() - request.problem_length;
  const std::size_t taken = text.size() < room ? text.size() : room;
  text.copy(request.problem.data() + request.problem_length, taken);
  request.problem_length += taken;
}

// Adds an argument as the user typed it, with control characters shown as
// '?' so that they cannot act on the terminal, cut short at a character's
// start.
void add_argument(command_request& request, std::string_view argument,
                  shown how) {
  std::string_view kept = part_of(argument, 0, longest_shown);
  if (kept.size() < argument.size()) {
    while (!kept.empty() && (static_cast<unsigned char>(argument[kept.size()]) &
                             0xC0U) == 0x80U) {  // a continuation byte of UTF-8
      kept.remove_suffix(1);
    }
  }
  add(request, how == shown::quoted ? "'" : "");
  for (const char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20U || byte == 0x7FU;
    add(request, control ? std::string_view("?") : std::string_view(&c, 1));
  }
  add(request, kept.size() < argument.size() ? "..." : "");
  add(request, how == shown::quoted ? "'" : "");
}

// A usage error naming `problem`.
command_request refusal(std::string_view problem) {
  command_request request;
  request.action = command_action::usage_error;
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

// Checks LENGTH, COUNT and the symbol set once all arguments are read.
command_request checked(command_request request, std::string_view length,
                        std::string_view count, bool symbols_given) {
  const length_verdict verdict = classify_length(length);
  if (verdict.kind == answer_kind::not_a_number) {
    return refusal("the length must be a number, not ", length, shown::quoted);
  }
  if (verdict.kind != answer_kind::accepted) {
    return refusal("the length must be from 6 to 50, not ", length,
                   shown::bare);
  }
  request.length = verdict.length;

  if (count.data() != nullptr) {
    const whole_number number = read_number(count);
    if (!number.is_number) {
      return refusal("the count must be a number, not ", count, shown::quoted);
    }
    if (number.negative || number.magnitude == 0) {
      return refusal("the count must be at least 1, not ", count, shown::bare);
    }
    if (number.too_large) {
      return refusal("the count must be at most 18446744073709551615, not ",
                     count, shown::bare);
    }
    request.count = number.magnitude;
  }

  if (symbols_given) {
    const std::string_view set = request.symbols;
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
        return refusal("the symbol set holds ", part_of(set, i, 1),
                       shown::quoted, " twice");
      }
    }
    const auto needed =
        static_cast<std::size_t>(class_counts_for(request.length).punctuation);
    if (set.size() < needed) {
      std::array<char, problem_size> problem{};
      std::snprintf(problem.data(), problem.size(),
                    "%d characters take %zu symbols, but the set has only %zu",
                    request.length, needed, set.size());
      return refusal(problem.data());
    }
  }
  request.action = command_action::passwords;
  return request;
}

}  // namespace

command_request parse_command_line(std::span<const char* const> arguments) {
  command_request request;
  std::string_view length;
  std::string_view count;
  bool symbols_given = false;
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
                           (argument.starts_with("-") || argument == "/?") &&
                           !read_number(argument).is_number;
    if (!is_option) {
      if (length.data() != nullptr) {
        return refusal("extra argument ", argument, shown::quoted);
      }
      length = argument;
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

    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string_view name = part_of(argument, 0, equals);
      const bool has_value = equals != std::string_view::npos;
      const std::string_view attached =
          has_value ? part_of(argument, equals + 1) : std::string_view();
      if (name == "--help" || name == "--version" || name == "--verbose") {
        if (has_value) {
          return refusal("option ", name, shown::bare, " takes no value");
        }
        if (name == "--verbose") {
          request.verbose = true;
          continue;
        }
        request.action =
            name == "--help" ? command_action::help : command_action::version;
        return request;
      }
      if (name == "--count") {
        if (!value_of(attached, has_value, count)) {
          return refusal("option ", name, shown::bare, " needs a count");
        }
        continue;
      }
      if (name == "--symbols") {
        if (!value_of(attached, has_value, request.symbols)) {
          return refusal("option ", name, shown::bare,
                         " needs a set of symbols");
        }
        symbols_given = true;
        continue;
      }
      return refusal("unknown option ", name, shown::quoted);
    }

    // One or more short options after a single '-': -v, -vn5, -n 5.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const char option = argument[at];
      if (option == 'h' || option == 'V') {
        request.action =
            option == 'h' ? command_action::help : command_action::version;
        return request;
      }
      if (option == 'v') {
        request.verbose = true;
        continue;
      }
      if (option == 'n') {
        const std::string_view rest = part_of(argument, at + 1);
        if (!value_of(rest, !rest.empty(), count)) {
          return refusal("option -n needs a count");
        }
        break;
      }
      // The option alone, unless it is part of a character beyond ASCII.
      const std::array<char, 2> alone{'-', option};
      return refusal("unknown option ",
                     static_cast<unsigned char>(option) < 0x80U
                         ? std::string_view(alone.data(), alone.size())
                         : argument,
                     shown::quoted);
    }
  }

  if (length.data() == nullptr) {
    return options_given ? refusal("the length is missing")
                         : request;  // the dialogue
  }
  return checked(request, length, count, symbols_given);
}

}  // namespace passmint
