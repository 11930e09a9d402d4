// SPDX-License-Identifier: ISC
// The places of the XDG Base Directory Specification: the user's data
// folder, then the system's. A relative path in one of its variables is
// invalid there, and ignored here.

#include "sites/site_places.h"
#include "system/system.h"
#include "text/views.h"

namespace passmint {
namespace {

constexpr std::string_view list_path = "/passmint/password-rules.json";
constexpr std::string_view default_data_dirs = "/usr/local/share:/usr/share";

constinit site_places places{};

bool is_absolute(std::string_view folder) {
  return !folder.empty() && folder.front() == '/';
}

// `folder` without the slashes that end it, so that "/usr/share/" and
// "/usr/share" make the same path.
std::string_view without_final_slash(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') {
    folder.remove_suffix(1);
  }
  return folder;
}

void add_data_folder(std::string_view folder) {
  if (is_absolute(folder)) {
    add_site_place(places, {without_final_slash(folder), list_path});
  }
}

}  // namespace

const site_places& default_site_places() {
  clear(places);
  const std::optional<std::string_view> data_home =
      environment_value("XDG_DATA_HOME");
  if (data_home && is_absolute(*data_home)) {
    add_data_folder(*data_home);
  } else if (const std::optional<std::string_view> home =
                 environment_value("HOME");
             home && is_absolute(*home)) {
    add_site_place(places,
                   {without_final_slash(*home), "/.local/share", list_path});
  }
  std::optional<std::string_view> data_dirs =
      environment_value("XDG_DATA_DIRS");
  std::string_view folders =
      data_dirs && !data_dirs->empty() ? *data_dirs : default_data_dirs;
  for (;;) {
    const std::size_t end = folders.find(':');
    add_data_folder(part_of(folders, 0, end));
    if (end == std::string_view::npos) {
      break;
    }
    folders.remove_prefix(end + 1);
  }
  return places;
}

}  // namespace passmint
