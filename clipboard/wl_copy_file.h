// SPDX-License-Identifier: ISC
#ifndef PASSMINT_CLIPBOARD_WL_COPY_FILE_H_
#define PASSMINT_CLIPBOARD_WL_COPY_FILE_H_

// Where wl-copy keeps the file of what it copies (see wayland.cpp): in a
// /tmp of its own, which the starter makes for it in a user and mount
// namespace, or else, for wl-copy 2.2 and later, in a folder of the
// copy's own under $XDG_RUNTIME_DIR/passmint-clipboard.

#include <sys/stat.h>

#include <array>
#include <string_view>

#include "clipboard/clearer.h"

namespace passmint {

// wl-copy and wl-paste are run from this one folder, never looked up in
// PATH, where a folder the user can write to could put another program in
// their place; and only if they and the folder are root's and nobody
// else's to change.
inline constexpr const char* wl_copy_path =
    PASSMINT_WL_CLIPBOARD_DIR "/wl-copy";
inline constexpr const char* wl_paste_path =
    PASSMINT_WL_CLIPBOARD_DIR "/wl-paste";

// How the starter ends when it cannot give wl-copy a /tmp of its own, the
// descriptor it is given the compositor's socket on, and the options of
// its hidden arguments after "wl-copy CLEARER".
inline constexpr int no_namespace_status = 120;
inline constexpr int starter_socket = 3;
inline constexpr std::string_view private_tmp_option = "--private-tmp";
inline constexpr std::string_view sensitive_option = "--sensitive";

// Whether `status` is a folder of the user's own that no one else enters.
bool is_private_folder(const struct stat& status);

// Opens $XDG_RUNTIME_DIR/passmint-clipboard, made if missing and `make`
// is set: -1 unless it is a private folder.
int open_copies_folder(const char* runtime, bool make);

// Removes the folders in `copies` whose clearer ended without removing
// its own, as a killed one does.
void remove_leftovers(const clearer& c, int copies);

// A copy's own folder in `copies`, locked by its clearer for as long as
// it lives: its name and descriptor.
struct copy_folder {
  std::array<char, 16> name{};
  int fd = -1;
};

// Makes a folder for this copy in `copies` and points TMPDIR, where
// wl-copy 2.2 and later keep their file, at it.
bool make_copy_folder(const clearer& c, const char* runtime, int copies,
                      copy_folder& own);

// Removes the copy's folder and what wl-copy left in it.
void remove_copy_folder(int copies, copy_folder& own);

}  // namespace passmint

#endif  // PASSMINT_CLIPBOARD_WL_COPY_FILE_H_
