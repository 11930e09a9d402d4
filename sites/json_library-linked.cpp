// SPDX-License-Identifier: ISC
// The jansson functions of a build that links jansson in: a static one,
// and the Windows program.

#include "sites/json_library.h"

namespace passmint {

failure load_json_library(const json_library*& library) {
  // Constant, so that it sits in memory made read-only once relocated.
  static constexpr json_library linked = {
#define PASSMINT_JSON_LINKED(name) &::name,
      PASSMINT_JSON_FUNCTIONS(PASSMINT_JSON_LINKED)
#undef PASSMINT_JSON_LINKED
  };
  library = &linked;
  return {};
}

}  // namespace passmint
