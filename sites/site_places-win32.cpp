// SPDX-License-Identifier: ISC
// The places of a Windows program's data: the user's local application
// data (%LOCALAPPDATA%, which roams to no other machine), then the folder
// passmint.exe was unpacked into.

#include "sites/site_places.h"
#include "system/system.h"

namespace passmint {
namespace {

constinit site_places places{};

// A path from a drive's root (C:\ or C:/) or a UNC path (\\server\share).
bool is_absolute(std::string_view folder) {
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  return (folder.size() >= 3 && folder[1] == ':' && is_separator(folder[2])) ||
         (folder.size() >= 2 && is_separator(folder[0]) &&
          is_separator(folder[1]));
}

}  // namespace

const site_places& default_site_places() {
  clear(places);
  if (const std::optional<std::string_view> local_data =
          environment_value("LOCALAPPDATA");
      local_data && is_absolute(*local_data)) {
    add_site_place(places, {*local_data, "\\passmint\\password-rules.json"});
  }
  if (const std::optional<std::string_view> folder = program_folder()) {
    add_site_place(places, {*folder, "\\password-rules.json"});
  }
  return places;
}

}  // namespace passmint
