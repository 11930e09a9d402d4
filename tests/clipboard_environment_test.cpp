// SPDX-License-Identifier: ISC
// What the clipboard reads from the environment, each value bounded: a
// value that does not fit is refused, never cut short or written past its
// buffer. fuzz/clipboard_environment_fuzz.cpp tries arbitrary values.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "clipboard/clipboard.h"
#include "clipboard/environment.h"

namespace passmint {
namespace {

// Checks how the X11 display, the X authority file and the Wayland socket path are derived from
// given strings, and that a text over the clipboard's limit is refused. The display test walks a
// table of these rows, comparing the parsed fields only where the row expects the value to be
// read. The path tests pass values in directly instead of setting environment variables, and probe
// each limit from both sides: the longest value that fits, then one byte more.
struct display_case {
  std::string display;
  bool read;
  std::uint32_t number = 0;
  std::uint32_t screen = 0;
  bool tcp = false;
  bool local = true;
};

TEST(ClipboardEnvironment, ReadsDisplayWithinBounds) {
  // Far more digits than any display number needs: leading zeros must not count against the bound,
  // so 300 zeros and a 7 still read as display 7.
  const std::string zeros(300, '0');
  for (const display_case& c : {
           display_case{":0", true},
           display_case{"unix:12.3", true, 12, 3},
           display_case{":" + zeros + "7", true, 7},
           display_case{":" + zeros, true, 0},
           display_case{":59535", true, 59535},
           display_case{":59536", false},
           display_case{":1.65536", false},
           display_case{":1.", false},
           display_case{":", false},
           display_case{"", false},
           display_case{"0", false},
           display_case{"host:0", false},  // a name: not looked up
           display_case{zeros + ":0", false},
           display_case{"localhost:10.0", true, 10, 0, true, true},
           display_case{"127.0.0.1:10", true, 10, 0, true, true},
           display_case{"[::1]:0", true, 0, 0, true, true},
           display_case{"::1:0", true, 0, 0, true, true},
           display_case{"[::1:0", false},
           display_case{"192.0.2.7:0", true, 0, 0, true, false},
       }) {
    // Fresh for each row, so a field left over from an earlier row cannot satisfy a later one.
    display_address where;
    ASSERT_EQ(read_display(c.display, where), c.read) << c.display;
    if (c.read) {
      EXPECT_EQ(where.number, c.number) << c.display;
      EXPECT_EQ(where.screen, c.screen) << c.display;
      EXPECT_EQ(where.tcp_size != 0, c.tcp) << c.display;
      EXPECT_EQ(where.local, c.local) << c.display;
    }
  }
  socket_path path{};
  // X over TCP uses port 6000 plus the display number, so 59535 lands on 65535, the highest port
  // there is, and 59536 has none.
  EXPECT_EQ(x11_socket_path(largest_display, path), "/tmp/.X11-unix/X59535");
}

TEST(ClipboardEnvironment, FindsTheAuthorityFileWithinBounds) {
  path_buffer path{};
  EXPECT_EQ(authority_file(nullptr, "/home/u", path), authority_path::named);
  EXPECT_STREQ(path.data(), "/home/u/.Xauthority");
  // A file named outright wins over the one in the home folder.
  EXPECT_EQ(authority_file("/x/cookies", "/home/u", path),
            authority_path::named);
  EXPECT_STREQ(path.data(), "/x/cookies");
  EXPECT_EQ(authority_file("", "", path), authority_path::none);
  EXPECT_EQ(authority_file(nullptr, nullptr, path), authority_path::none);
  const std::string longest(longest_path, 'a');
  EXPECT_EQ(authority_file(longest.c_str(), nullptr, path),
            authority_path::named);
  EXPECT_EQ(authority_file((longest + "a").c_str(), nullptr, path),
            authority_path::too_long);
  // The home folder leaves exactly the 12 bytes that "/.Xauthority" takes, so the joined path is
  // `longest_path` long and one more "h" is too much.
  const std::string home(longest_path - std::string("/.Xauthority").size(),
                         'h');
  EXPECT_EQ(authority_file(nullptr, home.c_str(), path), authority_path::named);
  EXPECT_EQ(authority_file(nullptr, (home + "h").c_str(), path),
            authority_path::too_long);
}

TEST(ClipboardEnvironment, FindsTheWaylandSocketWithinBounds) {
  const auto socket = [](const char* display,
                         const char* runtime) -> std::optional<std::string> {
    socket_path path{};
    if (!wayland_socket_path(display, runtime, path)) {
      return std::nullopt;
    }
    return std::string(path.data());
  };
  EXPECT_EQ(socket("wayland-1", "/run/user/1"), "/run/user/1/wayland-1");
  EXPECT_EQ(socket(nullptr, "/run/user/1"), "/run/user/1/wayland-0");
  // An absolute display name is the whole path, so no runtime folder is needed; a relative one
  // needs a runtime folder that is itself absolute.
  EXPECT_EQ(socket("/elsewhere/sock", nullptr), "/elsewhere/sock");
  EXPECT_EQ(socket("wayland-1", nullptr), std::nullopt);
  EXPECT_EQ(socket("wayland-1", "run/user/1"), std::nullopt);
  // sun_path holds 108 bytes, its NUL among them.
  const std::string folder = "/" + std::string(50, 'r');
  // The folder has 51 bytes, so 55 remain after the slash: 51 + 1 + 55 = 107, and the NUL makes
  // 108.
  const std::string fits(107 - folder.size() - 1, 'w');
  EXPECT_EQ(socket(fits.c_str(), folder.c_str()), folder + "/" + fits);
  EXPECT_EQ(socket((fits + "w").c_str(), folder.c_str()), std::nullopt);
  EXPECT_EQ(socket(("/" + std::string(106, 'a')).c_str(), nullptr),
            "/" + std::string(106, 'a'));
  EXPECT_EQ(socket(("/" + std::string(107, 'a')).c_str(), nullptr),
            std::nullopt);
}

// No passphrase reaches the limit (command.cpp checks); a text over it is
// refused as what it is.
TEST(ClipboardEnvironment, RefusesATextLongerThanTheClipboardTakes) {
  // One byte over the limit. The message is compared whole, so a refusal for another reason, such
  // as no display, would not pass.
  const failure refused =
      copy_to_clipboard(std::string(clipboard_max_text + 1, 'a'), 1);
  EXPECT_EQ(refused.what,
            "the text is longer than the 4096 bytes the clipboard takes");
}

}  // namespace
}  // namespace passmint
