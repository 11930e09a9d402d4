// SPDX-License-Identifier: ISC
// Where the list of sites' rules is looked for on Windows: the user's
// local application data, then beside the program.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sites/site_places.h"
#include "tests/site_list_support.h"

namespace passmint {
namespace {

// u8string gives UTF-8 as char8_t, which is copied byte for byte into the plain string the
// look-up's results are compared with. path.string() would go through the narrow code page
// instead, which may lack some characters.
std::string in_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// Sets LOCALAPPDATA for the test's length; nullopt unsets it.
class local_app_data {
 public:
  // GetEnvironmentVariableW returns 0 when the variable is unset, and the length without the
  // closing null when the value fits, so `size` is then the length of the string to keep.
  explicit local_app_data(const std::optional<std::wstring>& value) {
    std::array<wchar_t, MAX_PATH> saved{};
    const DWORD size =
        GetEnvironmentVariableW(L"LOCALAPPDATA", saved.data(), saved.size());
    if (size > 0 && size < saved.size()) {
      saved_ = std::wstring(saved.data(), size);
    }
    set(value);
  }
  ~local_app_data() { set(saved_); }
  local_app_data(const local_app_data&) = delete;
  local_app_data& operator=(const local_app_data&) = delete;

 private:
  // A null value deletes the variable, whereas an empty string is passed on as it is.
  static void set(const std::optional<std::wstring>& value) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", value ? value->c_str() : nullptr);
  }
  std::optional<std::wstring> saved_;
};

std::vector<std::string> places_now() {
  const site_places& places = default_site_places();
  return {places.paths.begin(), places.paths.begin() + places.count};
}

// One test, since it lays a list beside the test program, where every
// look-up of the others would find it.
TEST(SitePlaces, AreTheLocalApplicationDataThenBesideTheProgram) {
  std::array<wchar_t, MAX_PATH> program{};
  // A null module means the running program, here the test itself, so "beside the program" is the
  // test program's own folder.
  ASSERT_GT(GetModuleFileNameW(nullptr, program.data(), program.size()), 0U);
  const std::filesystem::path beside =
      std::filesystem::path(program.data()).parent_path() /
      "password-rules.json";
  struct places_case {
    std::optional<std::wstring> local_app_data;
    std::vector<std::string> places;
  };
  // A drive path and a network share both count as absolute. An unset, empty or relative value
  // gives no place of its own, which leaves only the one beside the program.
  const places_case cases[] = {
      {L"C:\\Users\\u\\AppData\\Local",
       {"C:\\Users\\u\\AppData\\Local\\passmint\\password-rules.json",
        in_utf8(beside)}},
      {L"\\\\server\\share",
       {"\\\\server\\share\\passmint\\password-rules.json", in_utf8(beside)}},
      {std::nullopt, {in_utf8(beside)}},
      {L"", {in_utf8(beside)}},
      {L"AppData\\Local", {in_utf8(beside)}},
  };
  for (const places_case& c : cases) {
    const local_app_data environment(c.local_app_data);
    EXPECT_EQ(places_now(), c.places);
  }

  // A folder whose name is not ASCII: the paths go to and from UTF-16.
  const scratch_folder folder;
  // The two characters take two and three bytes in UTF-8 but one unit each in UTF-16, so a
  // conversion that copied units one by one would show.
  const std::filesystem::path local =
      std::filesystem::path(folder.path()) / L"Local \u00e9\u4e2d";
  const std::filesystem::path user_list =
      local / "passmint" / "password-rules.json";
  // The folder it names does not exist yet, but the message must list its place all the same.
  const local_app_data environment(local.wstring());
  EXPECT_EQ(look_up(nullptr, "ea.com").failure,
            "found no list of sites' password rules at\r\n  " +
                in_utf8(user_list) + "\r\n  " + in_utf8(beside) +
                "\r\n"
                "Save the file quirks/password-rules.json of Apple's "
                "repository\r\n"
                "https://github.com/apple/password-manager-resources (MIT "
                "licence)\r\n"
                "as the first of these, or name it with --site-rules=FILE.");

  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the look-up reads it. The user's list is still missing, and the search goes on to this one.
  std::ofstream(beside, std::ios::binary)
      << R"({"ea.com": {"password-rules": "beside"}})";
  looked_up found = look_up(nullptr, "www.ea.com");
  EXPECT_EQ(found.list, in_utf8(beside));
  EXPECT_EQ(found.rules, "beside");

  // An ofstream creates no folders, so they must be made first. Both lists then exist, and the
  // user's must win.
  std::filesystem::create_directories(user_list.parent_path());
  std::ofstream(user_list, std::ios::binary)
      << R"({"ea.com": {"password-rules": "local"}})";
  found = look_up(nullptr, "www.ea.com");
  EXPECT_EQ(found.list, in_utf8(user_list));
  EXPECT_EQ(found.rules, "local");
  // This list lies outside the scratch folder, which would not take it away. Left behind, it would
  // be found by the next run's first look-up, which expects no list.
  std::filesystem::remove(beside);
}

TEST(SiteList, RefusesADevice) {
  // Windows reserves this name for a device in every folder, so the look-up must refuse it by its
  // kind and not report a missing file.
  EXPECT_EQ(look_up("NUL", "ea.com").failure, "NUL is not a regular file");
}

}  // namespace
}  // namespace passmint
