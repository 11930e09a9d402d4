// SPDX-License-Identifier: ISC
// Reads the arguments by the options table; given_arguments.cpp judges
// what they give.
#include "command/command_line.h"

#include <array>
#include <cstdint>

#include "command/given_arguments.h"
#include "command/options.h"
#include "text/number.h"
#include "text/views.h"

namespace passmint {
namespace {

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

// How reading goes on after an argument.
enum class next_step : std::uint8_t {
  read_on,
  settled,  // an option that settles the request was read
  refused,  // the argument cannot be read
};

// The arguments, the one being read, and what they gave so far; once one
// cannot be read, what refusal() is to make of it (only then: a request
// costs its pools to make).
struct reading {
  std::span<const char* const> arguments;
  std::size_t at = 0;
  given_arguments given{};
  usage_error error = usage_error::none;
  std::string_view subject{};
  std::string_view tail{};
};

next_step refuse(reading& r, usage_error error, std::string_view subject,
                 std::string_view tail = {}) {
  r.error = error;
  r.subject = subject;
  r.tail = tail;
  return next_step::refused;
}

// Keeps option `o` as given with `value`: in its place of the table, and
// as the last given of what it shapes.
next_step take(const option& o, std::string_view value,
               given_arguments& given) {
  given.by_option[static_cast<std::size_t>(o.id)] = {true, value};
  if (o.scope == option_scope::passwords) {
    given.password_option = &o;
  } else if (o.scope == option_scope::passphrases) {
    given.passphrase_option = &o;
  }
  return o.settles ? next_step::settled : next_step::read_on;
}

// The value of an option that needs one: `attached` when it is, or else
// the next argument, which it uses up. False when there is none.
bool required_value(reading& r, std::string_view attached, bool is_attached,
                    std::string_view& value) {
  if (is_attached) {
    value = attached;
    return true;
  }
  if (r.at + 1 == r.arguments.size()) {
    return false;
  }
  value = r.arguments[++r.at];
  return true;
}

// A long option: --count=5, --count 5, --copy, --copy=30.
next_step read_long_option(reading& r) {
  const std::string_view argument = r.arguments[r.at];
  const std::size_t equals = argument.find('=');
  const std::string_view name = part_of(argument, 0, equals);
  const bool attached = equals != std::string_view::npos;
  // Empty but not null when attached: --copy= gives an empty value.
  const std::string_view attached_value =
      attached ? part_of(argument, equals + 1) : std::string_view();
  const option* o = option_named(part_of(name, 2));
  if (o == nullptr) {
    return refuse(r, usage_error::unknown_option, name);
  }
  std::string_view value;
  switch (o->takes) {
    case option_value::none:
      if (attached) {
        return refuse(r, usage_error::takes_no_value, name);
      }
      break;
    case option_value::optional:
      value = attached_value;
      break;
    case option_value::required:
      if (!required_value(r, attached_value, attached, value)) {
        return refuse(r, usage_error::needs_value, name, o->needs);
      }
      break;
  }
  return take(*o, value, r.given);
}

// One or more short options after a single '-': -v, -vn5, -n 5, -c30.
next_step read_short_options(reading& r) {
  const std::string_view argument = r.arguments[r.at];
  for (std::size_t at = 1; at < argument.size(); ++at) {
    const option* o = option_lettered(argument[at]);
    if (o == nullptr) {
      // The letter, unless it is part of a character beyond ASCII: then
      // the whole argument, so that no character is shown cut.
      return static_cast<unsigned char>(argument[at]) < 0x80U
                 ? refuse(r, usage_error::unknown_letter,
                          part_of(argument, at, 1))
                 : refuse(r, usage_error::unknown_option, argument);
    }
    std::string_view value;
    if (o->takes != option_value::none) {
      // The rest of the argument is the value.
      const std::string_view rest = part_of(argument, at + 1);
      at = argument.size();
      if (o->takes == option_value::optional) {
        value = rest.empty() ? std::string_view() : rest;
      } else if (!required_value(r, rest, !rest.empty(), value)) {
        return refuse(r, usage_error::letter_needs_value, {&o->letter, 1},
                      o->needs);
      }
    }
    if (const next_step step = take(*o, value, r.given);
        step != next_step::read_on) {
      return step;
    }
  }
  return next_step::read_on;
}

}  // namespace

std::string_view problem_of(const command_request& request) {
  return {request.problem.data(), request.problem_length};
}

std::string_view subject_of(const command_request& request) {
  return part_of(problem_of(request), request.subject_at, request.subject_size);
}

command_request parse_command_line(std::span<const char* const> arguments) {
  reading r{arguments};
  bool options_given = false;
  bool options_ended = false;
  for (; r.at < arguments.size(); ++r.at) {
    const std::string_view argument = arguments[r.at];
    const bool is_option = !options_ended && argument != "-" &&
                           (begins_with(argument, "-") || argument == "/?") &&
                           !read_number(argument).is_number;
    if (!is_option) {
      if (r.given.length.data() == nullptr) {
        r.given.length = argument;
      } else if (r.given.count_argument.data() == nullptr) {
        r.given.count_argument = argument;
      } else {
        return refusal(usage_error::extra_argument, argument);
      }
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    options_given = true;
    const next_step step =
        argument == "/?" ? take(option_of(option_id::help), {}, r.given)
        : begins_with(argument, "--") ? read_long_option(r)
                                      : read_short_options(r);
    if (step == next_step::refused) {
      return refusal(r.error, r.subject, r.tail);
    }
    if (step == next_step::settled) {
      break;
    }
  }
  if (r.given.length.data() == nullptr && !options_given) {
    return {};  // the dialogue
  }
  return judged(r.given);
}

}  // namespace passmint
