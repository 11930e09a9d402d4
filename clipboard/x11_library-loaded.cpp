// SPDX-License-Identifier: ISC
// The X11 functions of a dynamic build, loaded from the shared libraries
// when the clipboard asks for them.

#include <dlfcn.h>

#include <array>
#include <cstdio>

#include "clipboard/x11_library.h"

namespace passmint {
namespace {

// The libraries by the sonames of Debian's packages libxcb1 and libxau6,
// which debian/control recommends, since no shared-library dependency
// names them.
enum x11_file : std::size_t { libxcb, libxau, x11_file_count };
constexpr std::array<const char*, x11_file_count> sonames = {"libxcb.so.1",
                                                             "libXau.so.6"};

constinit x11_library loaded{};
constexpr std::size_t reason_size = 512;
constinit std::array<char, reason_size> reason{};

failure cannot_load(x11_file file) {
  const char* said = dlerror();
  std::snprintf(reason.data(), reason.size(), "cannot load %s: %s",
                sonames[file], said != nullptr ? said : "no reason given");
  return {reason.data(), 0};
}

template <typename function>
bool look_up(void* handle, const char* name, function& pointer) {
  pointer = reinterpret_cast<function>(dlsym(handle, name));
  return pointer != nullptr;
}

}  // namespace

failure load_x11_library(const x11_library*& library) {
  // RTLD_NOW: a library that lacks what it needs itself fails here, not
  // halfway through a copy. RTLD_LOCAL: its names stay its own.
  std::array<void*, x11_file_count> handles{};
  for (std::size_t file = 0; file < x11_file_count; ++file) {
    handles[file] = dlopen(sonames[file], RTLD_NOW | RTLD_LOCAL);
    if (handles[file] == nullptr) {
      return cannot_load(static_cast<x11_file>(file));
    }
  }
#define PASSMINT_X11_LOAD(file, name)                \
  if (!look_up(handles[file], #name, loaded.name)) { \
    return cannot_load(file);                        \
  }
  PASSMINT_X11_FUNCTIONS(PASSMINT_X11_LOAD)
#undef PASSMINT_X11_LOAD
  library = &loaded;
  return {};
}

}  // namespace passmint
