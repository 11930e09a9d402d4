// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TOOLS_COMPLETIONS_H_
#define PASSMINT_TOOLS_COMPLETIONS_H_

#include <cstdint>
#include <span>
#include <string>

#include "command/options.h"

namespace passmint {

enum class completion_shell : std::uint8_t { bash, zsh, fish, powershell };

// The script with which `shell` completes passmint's arguments by `table`:
// the options, long and short; the words of a value_kind::word value; file
// names for a value_kind::file one, attached (--option=FILE) or not; nothing
// for other values, after --help, --version or --, nor for LENGTH and COUNT.
// For the build's generator and its test only: it uses std::string.
std::string completion_script(completion_shell shell,
                              std::span<const option> table);

// The generator's command, `SHELL FILE` in argv: writes the script of SHELL
// (bash, zsh, fish or powershell) by `table` to FILE. Its exit status.
int print_completion(int argc, char** argv, std::span<const option> table);

}  // namespace passmint

#endif  // PASSMINT_TOOLS_COMPLETIONS_H_
