// SPDX-License-Identifier: ISC
// --site as users meet it: the list of sites' rules in the places passmint
// looks for it, on Linux and (under Wine) on Windows, and, where the tree
// has Apple's list, the program's passwords for a sample of its sites
// against the tests' own reading of their rules.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "password_rules_json.h"
#include "process_harness.h"
#include "rule_reference.h"

namespace passmint::e2e {
namespace {

constexpr std::string_view site_rules =
    "minlength: 10; maxlength: 14; required: upper; allowed: digit";
constexpr std::string_view site_list =
    R"({"example.com": {"password-rules":
    "minlength: 10; maxlength: 14; required: upper; allowed: digit"}})";

// A folder of the running test's own under the temporary folder, removed
// with what it holds.
struct scratch {
  std::filesystem::path path;

  scratch() {
    const testing::TestInfo* test =
        testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           (std::string("passmint_sites_e2e_") + test->name() + "_" +
            std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// `options` run with `arguments`: the passwords, which must each have
// `length` characters and fit `rules`, with nothing on standard error and
// status 0.
void expect_fitting(launch_options options, std::vector<std::string> arguments,
                    std::string_view rules, std::size_t length,
                    std::size_t count) {
  options.arguments = std::move(arguments);
  const run_result run = run_program("", options);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(describe_status(run.status), exited_with(0));
  const std::optional<reference_rule> reference = read_reference_rule(rules);
  ASSERT_TRUE(reference) << rules;
  std::size_t lines = 0;
  std::string_view output = run.output;
  for (std::size_t end = output.find('\n'); end != std::string_view::npos;
       end = output.find('\n')) {
    const std::string password(output.substr(0, end));
    EXPECT_EQ(password.size(), length) << password;
    EXPECT_EQ(reference_flaw(*reference, password, false), "") << password;
    output.remove_prefix(end + 1);
    ++lines;
  }
  EXPECT_EQ(output, "") << "an unended line";
  EXPECT_EQ(lines, count);
}

// The XDG base directories: the user's data folder, from XDG_DATA_HOME or
// else HOME, before the system's, from XDG_DATA_DIRS.
TEST(SiteList, FoundWhereTheXdgBaseDirectoriesPutIt) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("the XDG base directories");
  const scratch folder;
  const std::filesystem::path& root = folder.path;
  write_file(root / "data/passmint/password-rules.json", site_list);
  write_file(root / "home/.local/share/passmint/password-rules.json",
             site_list);
  write_file(root / "system/passmint/password-rules.json", site_list);
  const std::string data = (root / "data").string();
  const std::string home = (root / "home").string();
  const std::string nowhere = (root / "nowhere").string();
  const std::string system = (root / "system").string();
  const std::vector<std::vector<std::string>> environments = {
      {"XDG_DATA_HOME=" + data, "HOME=" + nowhere, "XDG_DATA_DIRS=" + nowhere},
      {"XDG_DATA_HOME", "HOME=" + home, "XDG_DATA_DIRS=" + nowhere},
      {"XDG_DATA_HOME=" + nowhere, "HOME=" + nowhere,
       "XDG_DATA_DIRS=" + nowhere + ":" + system + "/"},
  };
  for (const std::vector<std::string>& environment : environments) {
    SCOPED_TRACE(environment.front() + " " + environment[1] + " " +
                 environment.back());
    launch_options options;
    options.environment = environment;
    expect_fitting(options, {"--site", "www.example.com", "-n", "20"},
                   site_rules, 14, 20);
  }
}

// Windows: the list beside passmint.exe, where a ZIP is unpacked, and in
// the user's local application data. Wine gives the program a profile of
// its own (its LOCALAPPDATA does not come from here), whose folder the
// program names when it finds the list nowhere.
TEST(SiteList, FoundBesideTheProgramAndInLocalAppData) {
  if (!runs_windows_program()) {
    GTEST_SKIP() << "Windows only: the places of a Windows program";
  }
  const scratch folder;
  const std::filesystem::path program = folder.path / "passmint.exe";
  std::filesystem::copy_file(program_under_test(), program);
  launch_options options;
  const std::string program_path = program.string();
  options.program = program_path.c_str();

  options.arguments = {"--site", "example.com"};
  const run_result nowhere = run_program("", options);
  EXPECT_EQ(describe_status(nowhere.status), exited_with(1));
  // "found no list of sites' password rules at", then the places.
  const std::size_t first = nowhere.errors.find("\n  ");
  ASSERT_NE(first, std::string::npos) << nowhere.errors;
  const std::size_t end = nowhere.errors.find('\n', first + 1);
  std::string local = nowhere.errors.substr(first + 3, end - first - 3);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_TRUE(local.starts_with("C:\\") && prefix != nullptr) << local;
  local = std::string(prefix) + "/drive_c/" + local.substr(3);
  for (char& c : local) {
    c = c == '\\' ? '/' : c;
  }
  EXPECT_TRUE(local.ends_with("/passmint/password-rules.json")) << local;

  write_file(folder.path / "password-rules.json", site_list);
  expect_fitting(options, {"--site", "example.com", "-n", "5"}, site_rules, 14,
                 5);
  // The user's own list comes first. The prefix is shared: the list goes
  // however the test ends.
  const struct removed_at_end {
    std::string path;
    ~removed_at_end() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } own_list{local};
  write_file(local, R"({"example.com": {"password-rules": "allowed: digit"}})");
  expect_fitting(options, {"--site", "example.com", "-n", "5"},
                 "allowed: digit", 10, 5);
}

// The sites of the list the tree keeps beside it, a sample of them at their
// default and longest lengths: what the program writes fits each, as the
// tests read the rules.
TEST(SiteList, PasswordsOfSitesOfApplesListFitTheirRules) {
  const std::string path = shared_site_list_path();
  const auto entries = read_list_file(path);
  if (!entries) {
    GTEST_SKIP() << "no list of sites' rules at " << path;
  }
  // Every one of the sites would take long under valgrind or Wine.
  const std::size_t step = runs_windows_program() ? 17
                           : has_launcher()       ? 87
                                                  : 7;
  // The whole list read within the stack a small limit leaves (Linux).
  launch_options small_stack;
  if (!runs_windows_program()) {
    small_stack.limit = resource_limit{RLIMIT_STACK, rlim_t{64} * 1024};
  }
  std::size_t sites = 0;
  for (std::size_t i = 0; i < entries->size(); i += step) {
    const auto& [site, rules] = (*entries)[i];
    SCOPED_TRACE(site);
    SCOPED_TRACE(rules);
    const std::optional<reference_rule> reference = read_reference_rule(rules);
    ASSERT_TRUE(reference);
    const std::size_t longest = reference_longest(*reference);
    const std::size_t shortest = reference_shortest(*reference);
    // Browsers' 20, brought into the site's lengths.
    const std::size_t preferred = 20;
    const std::size_t default_length = preferred < shortest  ? shortest
                                       : preferred > longest ? longest
                                                             : preferred;
    expect_fitting(small_stack,
                   {"--site-rules=" + path, "--site", site, "-n", "20"}, rules,
                   default_length, 20);
    expect_fitting(
        {},
        {"--site-rules", path, "--site=" + site, std::to_string(longest), "5"},
        rules, longest, 5);
    ++sites;
  }
  std::printf("%zu sites of %zu\n", sites, entries->size());
}

}  // namespace
}  // namespace passmint::e2e
