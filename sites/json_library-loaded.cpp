// SPDX-License-Identifier: ISC
// The jansson functions of a dynamic build, loaded from the shared library
// when the list of sites is read.

#include <dlfcn.h>

#include <array>
#include <cstdio>

#include "sites/json_library.h"

namespace passmint {
namespace {

// The soname of Debian's package libjansson4, which debian/control names
// in Depends, since no shared-library dependency does.
constexpr const char* soname = "libjansson.so.4";

constinit json_library loaded{};
constinit bool is_loaded = false;
constexpr std::size_t reason_size = 512;
constinit std::array<char, reason_size> reason{};

failure cannot_load() {
  const char* said = dlerror();
  std::snprintf(reason.data(), reason.size(), "cannot load %s: %s", soname,
                said != nullptr ? said : "no reason given");
  return {reason.data(), 0};
}

template <typename function>
bool look_up(void* handle, const char* name, function& pointer) {
  pointer = reinterpret_cast<function>(dlsym(handle, name));
  return pointer != nullptr;
}

}  // namespace

failure load_json_library(const json_library*& library) {
  if (!is_loaded) {
    // RTLD_NOW: a library that lacks what it needs itself fails here, not
    // halfway through a read. RTLD_LOCAL: its names stay its own.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      return cannot_load();
    }
#define PASSMINT_JSON_LOAD(name)              \
  if (!look_up(handle, #name, loaded.name)) { \
    return cannot_load();                     \
  }
    PASSMINT_JSON_FUNCTIONS(PASSMINT_JSON_LOAD)
#undef PASSMINT_JSON_LOAD
    is_loaded = true;
  }
  library = &loaded;
  return {};
}

}  // namespace passmint
