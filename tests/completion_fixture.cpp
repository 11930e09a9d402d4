// SPDX-License-Identifier: ISC
// The completions' generator over a small table of its own, which holds
// every kind of option and value, a file name among them, whatever
// passmint's table holds today: completion_test.sh completes by its
// scripts as by passmint's.
//
//   passmint_completion_fixture bash|zsh|fish|powershell FILE
#include <array>

#include "command/options.h"
#include "tools/completions.h"

namespace {

using passmint::option;
using passmint::option_value;
using passmint::value_kind;

constexpr std::array table{
    option{.letter = 'q', .name = "quiet", .help = "say less"},
    option{.letter = 'f',
           .name = "file",
           .takes = option_value::required,
           .kind = value_kind::file,
           .value_name = "FILE",
           .help = "read FILE"},
    option{.name = "list",
           .takes = option_value::required,
           .kind = value_kind::file,
           .value_name = "LIST",
           .help = "read the list LIST"},
    option{.name = "shape",
           .takes = option_value::required,
           .kind = value_kind::word,
           .value_name = "SHAPE",
           .words = "round square",
           .help = "make it SHAPE"},
    option{.letter = 'n',
           .name = "number",
           .takes = option_value::required,
           .kind = value_kind::number,
           .value_name = "N",
           .help = "make N"},
    option{.letter = 'h',
           .name = "help",
           .settles = true,
           .help = "show the help"},
};

}  // namespace

int main(int argc, char** argv) {
  return passmint::print_completion(argc, argv, table);
}
