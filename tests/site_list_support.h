// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_SITE_LIST_SUPPORT_H_
#define PASSMINT_TESTS_SITE_LIST_SUPPORT_H_

// Lists of sites' rules written at run time, and what looking a host up in
// them finds, for the site list's tests on every platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "sites/site_list.h"

namespace passmint {

// A folder of its own for the running test, empty, removed at the end.
class scratch_folder {
 public:
  scratch_folder() {
    const testing::TestInfo* test =
        testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(testing::TempDir()) /
            (std::string("passmint_sites_") + test->test_suite_name() + "_" +
             test->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  // The path of `name` in the folder, which write_file fills.
  std::string file(std::string_view name) const {
    return (path_ / name).string();
  }
  std::string write_file(std::string_view name, std::string_view text) const {
    std::string path = file(name);
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// What a look-up of `given` came to: the failure's text, or the rules found
// and the domain that holds them, or nothing known.
struct looked_up {
  std::string failure;
  system_error error = 0;  // the failure's
  std::string domain;
  std::string rules;
  bool known = false;
  std::string list;  // the file read
};

inline looked_up look_up(const char* file, std::string_view given) {
  host_name host;
  const std::string_view problem = read_host_name(given, host);
  EXPECT_TRUE(problem.empty()) << given << ": " << problem;
  site_rules found;
  const passmint::failure failed = look_up_site(file, host, found);
  looked_up result;
  result.failure = failed.what;
  result.error = failed.error;
  result.list = found.list;
  if (failed.what.empty()) {
    result.known = found.known;
    result.domain = found.domain;
    result.rules = found.rules;
  }
  return result;
}

}  // namespace passmint

#endif  // PASSMINT_TESTS_SITE_LIST_SUPPORT_H_
