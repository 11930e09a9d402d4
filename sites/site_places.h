// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SITES_SITE_PLACES_H_
#define PASSMINT_SITES_SITE_PLACES_H_

// Where the list of sites' password rules is looked for when --site-rules
// names no file, as the platform's conventions have it for data a user
// installs: site_places-posix.cpp follows the XDG base directories,
// site_places-win32.cpp has the user's local application data and the
// program's own folder.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace passmint {

// Places beyond the first this many, or beyond this many bytes of paths,
// are not looked at.
inline constexpr std::size_t most_site_places = 32;
inline constexpr std::size_t site_places_room = std::size_t{64} << 10U;

// The places, most wanted first, as NUL-terminated paths.
struct site_places {
  std::array<const char*, most_site_places> paths{};
  std::size_t count = 0;
  std::array<char, site_places_room> room{};  // the paths' text
  std::size_t room_used = 0;
};

// The places for the environment as it is now:
//   POSIX:   $XDG_DATA_HOME/passmint/password-rules.json, or, while that is
//            unset, empty or relative, ~/.local/share/passmint/... (skipped
//            while HOME is unset or relative); then
//            DIR/passmint/password-rules.json for each absolute DIR of
//            $XDG_DATA_DIRS, /usr/local/share:/usr/share while it is unset
//            or empty;
//   Windows: %LOCALAPPDATA%\passmint\password-rules.json (skipped while
//            it is unset or relative), then password-rules.json beside
//            passmint.exe.
// They last until the next call.
const site_places& default_site_places();

// For the platforms' files: empties `places`, and adds to it the path made
// of `parts`, one after another (nothing when there is no room left).
void clear(site_places& places);
void add_site_place(site_places& places,
                    std::initializer_list<std::string_view> parts);

}  // namespace passmint

#endif  // PASSMINT_SITES_SITE_PLACES_H_
