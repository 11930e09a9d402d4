// SPDX-License-Identifier: ISC
// The X11 functions of a build that links libxcb and libXau in: a static
// one.

#include "clipboard/x11_library.h"

namespace passmint {

failure load_x11_library(const x11_library*& library) {
  // Constant, so that it sits in memory made read-only once relocated.
  static constexpr x11_library linked = {
#define PASSMINT_X11_LINKED(file, name) &::name,
      PASSMINT_X11_FUNCTIONS(PASSMINT_X11_LINKED)
#undef PASSMINT_X11_LINKED
  };
  library = &linked;
  return {};
}

}  // namespace passmint
