// SPDX-License-Identifier: ISC
// Where the list of sites' rules is looked for on POSIX systems (the XDG
// base directories), and the files only they have: FIFOs, devices, /proc.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sites/site_places.h"
#include "tests/site_list_support.h"

namespace passmint {
namespace {

// Sets the three variables for the test's length; nullopt unsets one.
class xdg_environment {
 public:
  // The old values are copied into strings before anything is set, because a pointer from getenv
  // may not outlive a later setenv of the same name.
  xdg_environment(const std::optional<std::string>& data_home,
                  const std::optional<std::string>& home,
                  const std::optional<std::string>& data_dirs) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value)
                                        : std::nullopt);
    }
    set(names[0], data_home);
    set(names[1], home);
    set(names[2], data_dirs);
  }
  // Puts back what the constructor saved, so a variable that was unset before the test is unset
  // again, not left empty.
  ~xdg_environment() {
    for (std::size_t i = 0; i < names.size(); ++i) {
      set(names[i], saved_[i]);
    }
  }
  // A copy would write the saved values back a second time when it is destroyed, perhaps over a
  // later setting.
  xdg_environment(const xdg_environment&) = delete;
  xdg_environment& operator=(const xdg_environment&) = delete;

 private:
  // The order is shared by the constructor's arguments and by saved_, which the destructor matches
  // to the names by index.
  static constexpr std::array<const char*, 3> names = {"XDG_DATA_HOME", "HOME",
                                                       "XDG_DATA_DIRS"};
  // An empty string sets the variable to nothing, while nullopt removes it; the cases below use
  // both.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::optional<std::string>> saved_;
};

// Shared by both failure messages. It ends in a line break, so that each test can add the closing
// words its own case calls for.
const std::string where_to_get =
    "Save the file quirks/password-rules.json of Apple's repository\n"
    "https://github.com/apple/password-manager-resources (MIT licence)\n";

// Only the first `count` entries of `paths` are places. The cases below change the environment
// within one process, so they hold only if each call works the places out from the variables as
// they then stand.
std::vector<std::string> places_now() {
  const site_places& places = default_site_places();
  return {places.paths.begin(), places.paths.begin() + places.count};
}

TEST(SitePlaces, FollowTheXdgBaseDirectories) {
  struct places_case {
    std::optional<std::string> data_home, home, data_dirs;
    std::vector<std::string> places;
  };
  const std::string suffix = "/passmint/password-rules.json";
  // In the fourth case "share::/c:d/e:/" splits into "share", "", "/c", "d/e" and "/". Only "/c"
  // and "/" are absolute, and "/" loses its trailing slash, which leaves the bare suffix as a
  // place.
  const places_case cases[] = {
      {"/data",
       "/home/u",
       "/a:/b/",
       {"/data" + suffix, "/a" + suffix, "/b" + suffix}},
      {std::nullopt,
       "/home/u",
       std::nullopt,
       {"/home/u/.local/share" + suffix, "/usr/local/share" + suffix,
        "/usr/share" + suffix}},
      // Empty is unset; a relative path is ignored, as are empty parts.
      {"",
       "/home/u/",
       "",
       {"/home/u/.local/share" + suffix, "/usr/local/share" + suffix,
        "/usr/share" + suffix}},
      {"data",
       "/home/u",
       "share::/c:d/e:/",
       {"/home/u/.local/share" + suffix, "/c" + suffix, suffix}},
      // Without an absolute HOME, the user's own place is skipped.
      {std::nullopt, std::nullopt, "/a", {"/a" + suffix}},
      {"data", "home", "a:b", {}},
  };
  for (const places_case& c : cases) {
    // Lives for one turn of the loop, so each case starts from the variables the test program was
    // given.
    const xdg_environment environment(c.data_home, c.home, c.data_dirs);
    EXPECT_EQ(places_now(), c.places)
        << c.data_home.value_or("(unset)") << " " << c.home.value_or("(unset)")
        << " " << c.data_dirs.value_or("(unset)");
  }
}

TEST(SitePlaces, TakeTheFirstPlaceThatHoldsAList) {
  const scratch_folder folder;
  const std::string home = folder.file("home");
  const std::string system = folder.file("system");
  const std::string user_list =
      home + "/.local/share/passmint/password-rules.json";
  const std::string system_list = system + "/passmint/password-rules.json";
  // XDG_DATA_HOME is unset, so the user's place comes from HOME. The "none" folder is never
  // created and stands before "system", which makes the search pass over a missing place in the
  // middle.
  const xdg_environment environment(std::nullopt, home,
                                    folder.file("none") + ":" + system);

  const std::string none =
      folder.file("none") + "/passmint/password-rules.json";
  // With no list written yet, the message must name all three places in the order they are tried.
  EXPECT_EQ(look_up(nullptr, "ea.com").failure,
            "found no list of sites' password rules at\n  " + user_list +
                "\n  " + none + "\n  " + system_list + "\n" + where_to_get +
                "as the first of these, or name it with --site-rules=FILE.");

  folder.write_file("system/passmint/password-rules.json",
                    R"({"ea.com": {"password-rules": "system"}})");
  looked_up found = look_up(nullptr, "www.ea.com");
  EXPECT_EQ(found.list, system_list);
  EXPECT_EQ(found.rules, "system");

  // Both lists exist from here on; their different rules show which one was read.
  folder.write_file("home/.local/share/passmint/password-rules.json",
                    R"({"ea.com": {"password-rules": "user"}})");
  found = look_up(nullptr, "www.ea.com");
  EXPECT_EQ(found.list, user_list);
  EXPECT_EQ(found.rules, "user");

  // A place that holds something other than a list is an error, not a
  // place to pass over.
  std::filesystem::remove(user_list);
  // The system's list is still there, so a search that went on past the folder would answer
  // "system" and report no failure.
  std::filesystem::create_directory(user_list);
  EXPECT_EQ(look_up(nullptr, "ea.com").failure,
            user_list + " is not a regular file");
}

TEST(SitePlaces, SayWhereToGetTheListWhenThereIsNoPlace) {
  // None of the three yields a place: two are unset and the third is relative. The message
  // therefore cannot say "the first of these" and asks only for the option.
  const xdg_environment environment(std::nullopt, std::nullopt, "relative");
  EXPECT_EQ(look_up(nullptr, "ea.com").failure,
            "found no list of sites' password rules, and no place to look for "
            "one\n" +
                where_to_get + "and name it with --site-rules=FILE.");
}

TEST(SiteList, RefusesWhatIsNoRegularFileWithoutWaiting) {
  const scratch_folder folder;
  const std::string fifo = folder.file("fifo");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // look-up that simply opened it would hang the test. Mode 0600 lets the owner open it, which
  // rules out a refusal over permissions.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(look_up(fifo.c_str(), "ea.com").failure,
            fifo + " is not a regular file");
  // Reading this device would succeed and give no bytes, so the failure has to come from the kind
  // of file.
  EXPECT_EQ(look_up("/dev/null", "ea.com").failure,
            "/dev/null is not a regular file");
  // A regular file whose reading fails: the page at address 0.
  const looked_up unreadable = look_up("/proc/self/mem", "ea.com");
  EXPECT_EQ(unreadable.failure, "/proc/self/mem cannot be read");
  // The system's own error must reach the caller beside the message.
  EXPECT_EQ(unreadable.error, static_cast<system_error>(EIO));
}

}  // namespace
}  // namespace passmint
