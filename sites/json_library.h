// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SITES_JSON_LIBRARY_H_
#define PASSMINT_SITES_JSON_LIBRARY_H_

// The functions of jansson that reading the list of sites calls, as one
// table that every call goes through. Two fillings, of which CMake builds
// one: json_library-linked.cpp points at the functions linked into a
// static build; json_library-loaded.cpp loads libjansson.so.4 in a dynamic
// one (the Debian package) only when --site reads the list, so that every
// other run starts without it.

#include <jansson.h>

#include "system/system.h"

namespace passmint {

// Every function the list's reader calls. json_decref, json_object_foreach
// and the like are inline and would call jansson directly: the reader
// calls json_delete and the iterators itself.
#define PASSMINT_JSON_FUNCTIONS(F) \
  F(json_delete)                   \
  F(json_loadb)                    \
  F(json_object_get)               \
  F(json_object_iter)              \
  F(json_object_iter_key)          \
  F(json_object_iter_key_len)      \
  F(json_object_iter_next)         \
  F(json_object_iter_value)        \
  F(json_object_seed)              \
  F(json_string_length)            \
  F(json_string_value)

struct json_library {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's name
#define PASSMINT_JSON_POINTER(name) decltype(&::name) name;
  PASSMINT_JSON_FUNCTIONS(PASSMINT_JSON_POINTER)
#undef PASSMINT_JSON_POINTER
};

// Points `library` at the table, whole. Fails, as "cannot load
// libjansson.so.4:" and the dynamic loader's reason, when the library
// cannot be loaded or lacks a function; the text lasts until the next call.
failure load_json_library(const json_library*& library);

}  // namespace passmint

#endif  // PASSMINT_SITES_JSON_LIBRARY_H_
