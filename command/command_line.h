// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_COMMAND_LINE_H_
#define PASSMINT_COMMAND_COMMAND_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "composition/password.h"

namespace passmint {

// What the arguments ask for.
enum class command_action {
  dialogue,   // no arguments: the console dialogue
  passwords,  // LENGTH, with or without options
  help,       // -h, --help, /?
  version,    // -V, --version
};

inline constexpr std::size_t problem_size = 256;

// The length of a password when options are given without one.
inline constexpr int default_length = 16;

struct command_request {
  command_action action = command_action::dialogue;
  int length = default_length;
  std::uint64_t count = 1;
  password_rules rules;  // the pools, after --symbols, -x and -B
  bool verbose = false;
  // With -c, --copy: the seconds the password stays on the clipboard,
  // instead of being written; 0 without.
  unsigned copy_seconds = 0;
  // When the arguments make no sense: one line naming the problem, without
  // a line end, and the rest of the request is not to be used.
  std::array<char, problem_size> problem{};
  std::size_t problem_length = 0;
};

// The problem with the arguments, or nothing when they make sense.
std::string_view problem_of(const command_request& request);

// Reads the arguments that follow the program's name, in UTF-8: options,
// and LENGTH and COUNT, as pwgen takes them (`passmint 16 5` is `passmint -n
// 5 16`); options given without a LENGTH make passwords of default_length,
// and no arguments at all ask for the dialogue. Options come in any order
// before or after LENGTH; `--` ends them, and an argument that reads as a
// number (-5) is never an option. -h, --help or --version wins over
// everything after it, and so does an argument that cannot be read (an
// unknown option, one too many); the values of LENGTH, COUNT and the sets
// are judged once every argument is read, so `passmint 5 --help` shows the
// help. An argument quoted in a problem shows every byte that is
// not part of a printable character as '?', so that it cannot act on the
// terminal.
command_request parse_command_line(std::span<const char* const> arguments);

// The usage text that --help writes, with LF line ends.
extern const std::string_view help_text;

// The line that follows every usage error.
inline constexpr std::string_view usage_hint = "Try 'passmint --help'.";

}  // namespace passmint

#endif  // PASSMINT_COMMAND_COMMAND_LINE_H_
