// SPDX-License-Identifier: ISC
// Parses arbitrary command lines and holds each request to what the command
// relies on: settings a password can be made with, a problem that reads as
// one of the known usage errors on one line, help and version only when an
// argument asked for them. And since help, version and a faulty argument
// win over everything after them, one more argument must not change those;
// nor may a `--` that merely ends the options change anything.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "command/command_line.h"
#include "composition/password.h"

namespace {

using passmint::command_action;
using passmint::command_request;

// Real command lines are short; more arguments only slow each run down.
constexpr std::size_t most_arguments = 8;

void check(bool holds, const char* what) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}

using passmint::problem_of;

// What a problem goes on with after its fixed start.
enum class tail {
  none,          // nothing: the whole problem is fixed
  bare,          // a number as typed
  quoted,        // an argument as typed, in quotes
  quoted_twice,  // a symbol in quotes, then " twice"
};

// When a usage error is found, and so what one more argument may change.
enum class found {
  at_end,         // once every argument is read: anything
  lacking_value,  // at an option whose value is missing: the next one is it
  on_reading,     // at the faulty argument: nothing after it
};

// A usage error the command can report.
struct problem_form {
  std::string_view start;
  tail rest;
  found when;
};

// The usage errors as the unit tests show them to users. The one
// about a pool too small starts with a number and is told apart on its own.
constexpr std::array problem_forms{
    problem_form{"the length must be a number, not '", tail::quoted,
                 found::at_end},
    problem_form{"the length must be from 6 to 50, not ", tail::bare,
                 found::at_end},
    problem_form{"the count must be a number, not '", tail::quoted,
                 found::at_end},
    problem_form{"the count must be at least 1, not ", tail::bare,
                 found::at_end},
    problem_form{"the count must be at most 18446744073709551615, not ",
                 tail::bare, found::at_end},
    problem_form{"the count is given both with -n and as '", tail::quoted,
                 found::at_end},
    problem_form{"the characters to leave out may be only printable ASCII, "
                 "not '",
                 tail::quoted, found::at_end},
    problem_form{"the symbol set is empty", tail::none, found::at_end},
    problem_form{"the symbol set may hold only ASCII punctuation, not '",
                 tail::quoted, found::at_end},
    problem_form{"the symbol set holds '", tail::quoted_twice, found::at_end},
    problem_form{"option -n needs a count", tail::none, found::lacking_value},
    problem_form{"option --count needs a count", tail::none,
                 found::lacking_value},
    problem_form{"option --symbols needs a set of symbols", tail::none,
                 found::lacking_value},
    problem_form{"option -x needs the characters to leave out", tail::none,
                 found::lacking_value},
    problem_form{"option --exclude needs the characters to leave out",
                 tail::none, found::lacking_value},
    problem_form{"option --exclude-similar takes no value", tail::none,
                 found::on_reading},
    problem_form{"option --letter-first takes no value", tail::none,
                 found::on_reading},
    problem_form{"option --help takes no value", tail::none, found::on_reading},
    problem_form{"option --version takes no value", tail::none,
                 found::on_reading},
    problem_form{"option --verbose takes no value", tail::none,
                 found::on_reading},
    problem_form{"--copy makes one password, not ", tail::bare, found::at_end},
    problem_form{"the seconds of --copy must be a number, not '", tail::quoted,
                 found::at_end},
    problem_form{"the seconds of --copy must be from 1 to 600, not ",
                 tail::bare, found::at_end},
    problem_form{"extra argument '", tail::quoted, found::on_reading},
    problem_form{"unknown option '", tail::quoted, found::on_reading},
};

bool matches(std::string_view problem, const problem_form& form) {
  if (!problem.starts_with(form.start)) {
    return false;
  }
  const std::string_view rest = problem.substr(form.start.size());
  switch (form.rest) {
    case tail::none:
      return rest.empty();
    case tail::bare:
      return !rest.empty();
    case tail::quoted:
      return rest.ends_with("'");
    case tail::quoted_twice:
      return rest.ends_with("' twice");
  }
  return false;
}

// Drops a decimal number from the front of `text`; zero when there is none.
std::size_t take_number(std::string_view& text) {
  std::size_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return error == std::errc() ? value : 0;
}

// Drops `words` from the front of `text`, if they are there.
bool take_words(std::string_view& text, std::string_view words) {
  if (!text.starts_with(words)) {
    return false;
  }
  text.remove_prefix(words.size());
  return true;
}

// "N characters take M <class>, but only K are left" (or, for symbols,
// "but the set has only K"), with N a length the pools were checked for, M
// what it takes of that class, and K really short of M.
bool is_pool_too_small(std::string_view problem) {
  const std::size_t length = take_number(problem);
  if (!take_words(problem, " characters take ") ||
      length < passmint::min_length || length > passmint::max_length) {
    return false;
  }
  const passmint::class_counts counts =
      passmint::class_counts_for(static_cast<int>(length));
  const std::size_t needed = take_number(problem);
  const struct {
    std::string_view noun;
    int taken;
  } classes[] = {{" lowercase letters", counts.lowercase},
                 {" uppercase letters", counts.uppercase},
                 {" digits", counts.digits},
                 {" symbols", counts.punctuation}};
  for (const auto& c : classes) {
    if (!take_words(problem, c.noun)) {
      continue;
    }
    const bool left = take_words(problem, ", but only ");
    const bool in_set = !left && c.noun == " symbols" &&
                        take_words(problem, ", but the set has only ");
    if (needed != static_cast<std::size_t>(c.taken) || !(left || in_set)) {
      return false;
    }
    const std::size_t held = take_number(problem);
    return problem == (left ? " are left" : "") && held < needed;
  }
  return false;
}

// The known form of a usage error, or none when the problem is none of them.
const problem_form* form_of(std::string_view problem) {
  for (const problem_form& form : problem_forms) {
    if (matches(problem, form)) {
      return &form;
    }
  }
  return nullptr;
}

// Whether an argument is `name` itself.
bool has_argument(std::span<const char* const> arguments,
                  std::string_view name) {
  for (const std::string_view argument : arguments) {
    if (argument == name) {
      return true;
    }
  }
  return false;
}

// Whether an argument of short options, after a single '-', holds `letter`.
bool has_letter(std::span<const char* const> arguments, char letter) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with("-") && !argument.starts_with("--") &&
        argument.find(letter) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Spelled out rather than taken from punctuation_marks, which the parser
// itself checks against.
bool is_ascii_punctuation(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const bool letter_or_digit = (byte >= '0' && byte <= '9') ||
                               (byte >= 'A' && byte <= 'Z') ||
                               (byte >= 'a' && byte <= 'z');
  return byte > ' ' && byte < 0x7FU && !letter_or_digit;
}

void check_passwords(const command_request& request,
                     std::span<const char* const> arguments) {
  check(request.length >= passmint::min_length &&
            request.length <= passmint::max_length,
        "length out of range");
  check(request.count >= 1, "count below 1");
  // Each pool holds distinct characters of its own class, as many as the
  // length takes from it at least.
  const std::string_view classes[] = {
      "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"};
  const passmint::class_counts counts =
      passmint::class_counts_for(request.length);
  std::array<bool, 128> seen{};
  for (std::size_t c = 0; c < passmint::class_count; ++c) {
    const auto each = static_cast<passmint::character_class>(c);
    const std::string_view pool = passmint::pool_of(request.rules.pools, each);
    for (const char member : pool) {
      check(c < 3 ? classes[c].find(member) != std::string_view::npos
                  : is_ascii_punctuation(member),
            "a character in the pool of another class");
      const auto byte = static_cast<unsigned char>(member);
      check(byte < seen.size() && !seen.at(byte), "a character twice");
      seen.at(byte) = true;
    }
    check(pool.size() >=
              static_cast<std::size_t>(passmint::taken_from(counts, each)),
          "a pool too small for the length");
  }
  check(
      !request.rules.letter_first || has_argument(arguments, "--letter-first"),
      "letter first unasked");
  check(!request.verbose || has_argument(arguments, "--verbose") ||
            has_letter(arguments, 'v'),
        "verbose unasked");
  // Spelled out rather than taken from the clipboard's limits.
  constexpr unsigned most_copy_seconds = 600;
  check(request.copy_seconds <= most_copy_seconds, "copy seconds too many");
  const bool copy_asked =
      has_letter(arguments, 'c') ||
      std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
        return std::string_view(a).starts_with("--copy");
      });
  check(request.copy_seconds == 0 || (copy_asked && request.count == 1),
        "copy unasked, or of more than one password");
}

void check_problem(const command_request& request) {
  const std::string_view problem = problem_of(request);
  // A full buffer means the problem was cut off.
  check(!problem.empty() && problem.size() < passmint::problem_size,
        "problem empty or cut off");
  for (const char c : problem) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20U && byte != 0x7FU, "control character in the problem");
  }
  // Nor a C1 control (U+0080 to U+009F) or a bidi control (U+202A to
  // U+202E, U+2066 to U+2069), spelled out in their UTF-8 forms.
  for (std::size_t at = 0; at + 1 < problem.size(); ++at) {
    const auto first = static_cast<unsigned char>(problem[at]);
    const auto second = static_cast<unsigned char>(problem[at + 1]);
    check(first != 0xC2U || second < 0x80U || second > 0x9FU,
          "C1 control in the problem");
    if (first == 0xE2U && at + 2 < problem.size()) {
      const auto third = static_cast<unsigned char>(problem[at + 2]);
      check(!(second == 0x80U && third >= 0xAAU && third <= 0xAEU) &&
                !(second == 0x81U && third >= 0xA6U && third <= 0xA9U),
            "bidi control in the problem");
    }
  }
  check(form_of(problem) != nullptr || is_pool_too_small(problem),
        "unknown problem");
}

void check_request(const command_request& request,
                   std::span<const char* const> arguments) {
  // Nothing before the first argument can make it anything but an option,
  // and help and version win over all that follows them.
  const std::string_view first =
      arguments.empty() ? std::string_view() : arguments.front();
  if (first == "-h" || first == "--help" || first == "/?") {
    check(request.action == command_action::help, "help not given");
  }
  if (first == "-V" || first == "--version") {
    check(request.action == command_action::version, "version not given");
  }
  if (!problem_of(request).empty()) {
    check_problem(request);
    return;
  }
  switch (request.action) {
    case command_action::dialogue:
      check(arguments.empty() || (arguments.size() == 1 &&
                                  arguments[0] == std::string_view("--")),
            "dialogue despite arguments");
      return;
    case command_action::passwords:
      check_passwords(request, arguments);
      return;
    case command_action::help:
      check(has_argument(arguments, "--help") ||
                has_argument(arguments, "/?") || has_letter(arguments, 'h'),
            "help unasked");
      return;
    case command_action::version:
      check(has_argument(arguments, "--version") || has_letter(arguments, 'V'),
            "version unasked");
      return;
  }
  check(false, "unknown action");
}

bool same_request(const command_request& a, const command_request& b) {
  return a.action == b.action && a.length == b.length && a.count == b.count &&
         a.rules.pools.characters == b.rules.pools.characters &&
         a.rules.pools.starts == b.rules.pools.starts &&
         a.rules.letter_first == b.rules.letter_first &&
         a.verbose == b.verbose && a.copy_seconds == b.copy_seconds &&
         problem_of(a) == problem_of(b);
}

// Whether adding `last` to the arguments `before` must leave the request
// they make as it is: help, version and a faulty argument win over what
// follows, and a `--` after all options changes nothing, unless an option
// before it waits for a value or an earlier `--` made it an argument.
bool leaves_unchanged(const command_request& earlier,
                      std::span<const char* const> before,
                      std::string_view last) {
  if (problem_of(earlier).empty() &&
      (earlier.action == command_action::help ||
       earlier.action == command_action::version)) {
    return true;
  }
  const problem_form* form =
      !problem_of(earlier).empty() ? form_of(problem_of(earlier)) : nullptr;
  const found when = form != nullptr ? form->when : found::at_end;
  if (when == found::on_reading) {
    return true;
  }
  return last == "--" && !has_argument(before, "--") &&
         when != found::lacking_value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The arguments, each ended by a NUL byte, the last one also by the end of
  // the input; so no input gives no arguments, and "\0" one empty argument.
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');
  std::vector<const char*> arguments;
  std::size_t start = 0;
  for (std::size_t at = 0; at < size && arguments.size() < most_arguments;
       ++at) {
    if (bytes[at] == '\0') {
      arguments.push_back(&bytes[start]);
      start = at + 1;
    }
  }
  if (start < size && arguments.size() < most_arguments) {
    arguments.push_back(&bytes[start]);
  }

  const command_request request = passmint::parse_command_line(arguments);
  check_request(request, arguments);

  if (!arguments.empty()) {
    const std::span<const char* const> all_but_last(arguments.data(),
                                                    arguments.size() - 1);
    const command_request earlier = passmint::parse_command_line(all_but_last);
    check(!leaves_unchanged(earlier, all_but_last, arguments.back()) ||
              same_request(earlier, request),
          "the last argument changed what it must not");
  }
  return 0;
}
