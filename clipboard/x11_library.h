// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_X11_LIBRARY_H_
#define PASSMINT_CLIPBOARD_X11_LIBRARY_H_

// The functions of libxcb and libXau that the X11 clipboard calls, as one
// table that every call goes through. Two fillings, of which CMake builds
// one: x11_library-linked.cpp points at the functions linked into a static
// build; x11_library-loaded.cpp loads the shared libraries in a dynamic one
// (the Debian package) only when --copy needs X11, so that a run without it
// maps neither them nor libXdmcp, libbsd and libmd, which libxcb brings.

#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include "system/system.h"

namespace passmint {

// Every function the clipboard calls, each after the library that holds
// it: libxcb (libxcb.so.1) or libxau (libXau.so.6).
#define PASSMINT_X11_FUNCTIONS(F)          \
  F(libxcb, xcb_change_property)           \
  F(libxcb, xcb_connect_to_fd)             \
  F(libxcb, xcb_connection_has_error)      \
  F(libxcb, xcb_convert_selection)         \
  F(libxcb, xcb_create_window)             \
  F(libxcb, xcb_disconnect)                \
  F(libxcb, xcb_flush)                     \
  F(libxcb, xcb_generate_id)               \
  F(libxcb, xcb_get_file_descriptor)       \
  F(libxcb, xcb_get_input_focus)           \
  F(libxcb, xcb_get_input_focus_reply)     \
  F(libxcb, xcb_get_property)              \
  F(libxcb, xcb_get_property_reply)        \
  F(libxcb, xcb_get_property_value)        \
  F(libxcb, xcb_get_property_value_length) \
  F(libxcb, xcb_get_selection_owner)       \
  F(libxcb, xcb_get_selection_owner_reply) \
  F(libxcb, xcb_get_setup)                 \
  F(libxcb, xcb_intern_atom)               \
  F(libxcb, xcb_intern_atom_reply)         \
  F(libxcb, xcb_poll_for_event)            \
  F(libxcb, xcb_screen_next)               \
  F(libxcb, xcb_send_event)                \
  F(libxcb, xcb_set_selection_owner)       \
  F(libxcb, xcb_setup_roots_iterator)      \
  F(libxau, XauDisposeAuth)                \
  F(libxau, XauGetBestAuthByAddr)

struct x11_library {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's name
#define PASSMINT_X11_POINTER(file, name) decltype(&::name) name;
  PASSMINT_X11_FUNCTIONS(PASSMINT_X11_POINTER)
#undef PASSMINT_X11_POINTER
};

// Points `library` at the table, whole. Fails, as "cannot load libxcb.so.1:"
// and the dynamic loader's reason, when a library cannot be loaded or lacks
// a function; the text lasts until the next call.
failure load_x11_library(const x11_library*& library);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_X11_LIBRARY_H_
