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

// An argument quoted in a problem is cut short at this many bytes.
constexpr std::size_t longest_quote = 40;

// Builds the one line of a usage error in the request's fixed buffer; what
// does not fit is cut off.
struct problem_writer {
  explicit problem_writer(command_request& into) : request(into) {}

  command_request& request;

  problem_writer& operator<<(std::string_view text) {
    const std::size_t room = request.problem.size() - request.problem_length;
    const std::size_t taken = text.size() < room ? text.size() : room;
    text.copy(request.problem.data() + request.problem_length, taken);
    request.problem_length += taken;
    return *this;
  }

  // An argument as the user typed it, in single quotes, with control
  // characters shown as '?' so that they cannot act on the terminal.
  problem_writer& quote(std::string_view argument) {
    *this << "'";
    return show(argument) << "'";
  }

  // The same without the quotes, for a number.
  problem_writer& show(std::string_view argument) {
    std::string_view shown = part_of(argument, 0, longest_quote);
    // Cut at a character's start, not inside its UTF-8 sequence.
    if (shown.size() < argument.size()) {
      while (!shown.empty() &&
             (static_cast<unsigned char>(argument[shown.size()]) & 0xC0U) ==
                 0x80U) {
        shown.remove_suffix(1);
      }
    }
    for (const char c : shown) {
      const auto byte = static_cast<unsigned char>(c);
      const bool control = byte < 0x20U || byte == 0x7FU;
      *this << (control ? std::string_view("?") : std::string_view(&c, 1));
    }
    return *this << (shown.size() < argument.size() ? "..." : "");
  }
};

command_request usage_error() {
  command_request request;
  request.action = command_action::usage_error;
  return request;
}

command_request unknown_option(std::string_view option) {
  command_request request = usage_error();
  problem_writer(request) << "unknown option ";
  problem_writer(request).quote(option);
  return request;
}

command_request missing_value(std::string_view option, std::string_view what) {
  command_request request = usage_error();
  problem_writer(request) << "option " << option << " needs " << what;
  return request;
}

// Checks LENGTH, COUNT and the symbol set once all arguments are read.
command_request checked(command_request request, std::string_view length,
                        std::string_view count, bool symbols_given) {
  const whole_number length_number = read_number(length);
  const length_verdict verdict = classify_length(length_number);
  if (verdict.kind == answer_kind::not_a_number) {
    command_request error = usage_error();
    problem_writer(error) << "the length must be a number, not ";
    problem_writer(error).quote(length);
    return error;
  }
  if (verdict.kind != answer_kind::accepted) {
    command_request error = usage_error();
    problem_writer(error) << "the length must be from 6 to 50, not ";
    problem_writer(error).show(length);
    return error;
  }
  request.length = verdict.length;

  if (!count.data()) {
    request.count = 1;
  } else {
    const whole_number count_number = read_number(count);
    if (!count_number.is_number) {
      command_request error = usage_error();
      problem_writer(error) << "the count must be a number, not ";
      problem_writer(error).quote(count);
      return error;
    }
    if (count_number.negative || count_number.magnitude == 0) {
      command_request error = usage_error();
      problem_writer(error) << "the count must be at least 1, not ";
      problem_writer(error).show(count);
      return error;
    }
    if (count_number.too_large) {
      command_request error = usage_error();
      problem_writer(error)
          << "the count must be at most 18446744073709551615, not ";
      problem_writer(error).show(count);
      return error;
    }
    request.count = count_number.magnitude;
  }

  if (symbols_given) {
    const std::string_view set = request.symbols;
    if (set.empty()) {
      command_request error = usage_error();
      problem_writer(error) << "the symbol set is empty";
      return error;
    }
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (punctuation_marks.find(set[i]) == std::string_view::npos) {
        command_request error = usage_error();
        problem_writer(error)
            << "the symbol set may hold only ASCII punctuation, not ";
        const std::size_t size =
            utf8_sequence_size(static_cast<unsigned char>(set[i]));
        problem_writer(error).quote(part_of(set, i, size > 0 ? size : 1));
        return error;
      }
      if (set.find(set[i]) != i) {
        command_request error = usage_error();
        problem_writer(error) << "the symbol set holds ";
        problem_writer(error).quote(part_of(set, i, 1)) << " twice";
        return error;
      }
    }
    const auto needed =
        static_cast<std::size_t>(class_counts_for(request.length).punctuation);
    if (set.size() < needed) {
      command_request error = usage_error();
      std::array<char, problem_size> line{};
      std::snprintf(line.data(), line.size(),
                    "%d characters take %zu symbols, but the set has only %zu",
                    request.length, needed, set.size());
      problem_writer(error) << line.data();
      return error;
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
      if (length.data()) {
        command_request error = usage_error();
        problem_writer(error) << "extra argument ";
        problem_writer(error).quote(argument);
        return error;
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
          command_request error = usage_error();
          problem_writer(error) << "option " << name << " takes no value";
          return error;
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
          return missing_value(name, "a count");
        }
        continue;
      }
      if (name == "--symbols") {
        if (!value_of(attached, has_value, request.symbols)) {
          return missing_value(name, "a set of symbols");
        }
        symbols_given = true;
        continue;
      }
      return unknown_option(name);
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
          return missing_value("-n", "a count");
        }
        break;
      }
      const std::array<char, 2> shown{'-', option};
      return unknown_option(static_cast<unsigned char>(option) < 0x80U
                                ? std::string_view(shown.data(), shown.size())
                                : argument);
    }
  }

  if (!length.data()) {
    if (!options_given) {
      return request;  // the dialogue
    }
    command_request error = usage_error();
    problem_writer(error) << "the length is missing";
    return error;
  }
  return checked(request, length, count, symbols_given);
}

}  // namespace passmint
