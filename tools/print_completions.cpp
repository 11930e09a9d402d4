// SPDX-License-Identifier: ISC
// Writes a shell's completion script for passmint, made from the options
// table that the parser reads, so that the two cannot differ:
//
//   passmint_completions bash|zsh|fish|powershell FILE
//
// The build runs it for each shell (CMakeLists.txt); a cross build runs a
// copy compiled for the build machine.
#include "command/options.h"
#include "tools/completions.h"

int main(int argc, char** argv) {
  return passmint::print_completion(argc, argv, passmint::options);
}
