// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_
#define PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_

// Between the parser's two halves: command_line.cpp reads the arguments by
// the options table into given_arguments, and given_arguments.cpp judges
// their values and makes the request. Both refuse through refusal(), which
// words every usage error.

#include <array>
#include <cstddef>
#include <string_view>

#include "command/command_line.h"
#include "command/options.h"

namespace passmint {

// An option as given: whether it was, and its value, whose data() is null
// when none was given.
struct given_option {
  bool given = false;
  std::string_view value;
};

// The arguments as read, before their values are judged. Of an option
// given twice, the last counts.
struct given_arguments {
  std::string_view length;          // data() is null when not given
  std::string_view count_argument;  // after LENGTH
  std::array<given_option, options.size()> by_option{};
  // The last option given that shapes only passwords, or only
  // passphrases; null when none was.
  const option* password_option = nullptr;
  const option* passphrase_option = nullptr;
};

// What was given of option `id`.
inline const given_option& given_for(const given_arguments& given,
                                     option_id id) {
  return given.by_option[static_cast<std::size_t>(id)];
}

// A request refused for `error`, which names nothing.
command_request refusal(usage_error error);

// A request refused for `error`, which names `subject` (an argument as
// typed, or part of one, or an option's name) and then `tail`.
command_request refusal(usage_error error, std::string_view subject,
                        std::string_view tail = {});

// The request that the arguments make once every one is read: what they
// ask for, with their values judged, or the first usage error found.
command_request judged(const given_arguments& given);

}  // namespace passmint

#endif  // PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_
