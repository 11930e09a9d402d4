// SPDX-License-Identifier: ISC
// Nothing of a password outlives its use: a core dump requested while the
// program waits holds no piece of the password it showed, and another
// process of the same user cannot read the program's memory. The program is
// run as the user nobody (when the tests run as root, which may read any
// process), from a copy that nobody may run.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "process_harness.h"
#include "transcripts.h"

namespace passmint::e2e {
namespace {

using transcript::length_prompt;
using transcript::password_label;
using transcript::repeat_question;

// The shortest piece of a password that counts as found in a core.
constexpr std::size_t piece_size = 8;

// A scratch folder that anyone may write in, removed with what it holds,
// and a copy of the program in it that anyone may run.
struct shared_folder {
  std::filesystem::path path;
  std::string program;

  shared_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "passmint-secrets-XXXXXX")
            .string();
    path = mkdtemp(pattern.data());
    std::filesystem::permissions(path, std::filesystem::perms::all);
    const char* built = std::getenv("PASSMINT_E2E_PROGRAM");
    const std::filesystem::path source =
        built != nullptr && *built != '\0' ? built : PASSMINT_PROGRAM;
    program = (path / "passmint").string();
    std::filesystem::copy_file(source, program);
    std::filesystem::permissions(program,
                                 std::filesystem::perms::owner_all |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec);
  }
  shared_folder(const shared_folder&) = delete;
  shared_folder& operator=(const shared_folder&) = delete;
  ~shared_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  // The core files the folder holds.
  std::vector<std::filesystem::path> cores() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.path().filename().string().starts_with("core")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
};

// The program, run from the folder's copy as nobody; with `keep_dumpable`
// its request to be left out of dumps and debuggers is made to succeed
// without taking effect, so that what else protects a secret shows alone.
launch_options run_from(const shared_folder& folder, bool keep_dumpable) {
  launch_options options;
  options.program = folder.program.c_str();
  options.working_directory = folder.path.c_str();
  options.as_nobody = true;
  if (keep_dumpable) {
    options.fault = injected_fault{SYS_prctl, 0, PR_SET_DUMPABLE};
  }
  return options;
}

bool skipped_here() { return has_launcher() || runs_windows_program(); }

// Where the kernel writes core files; one that starts with '|' hands them to
// a program (systemd-coredump, apport) instead of the working folder.
std::string core_pattern() {
  std::ifstream in("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(in, pattern);
  return pattern;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct core_case {
  const char* name;
  int length;
  bool keep_dumpable;
};

void PrintTo(const core_case& c, std::ostream* out) { *out << c.name; }

class CoreDump : public testing::TestWithParam<core_case> {};

// SIGQUIT (Ctrl-\) at the repeat question, with cores allowed at any size:
// no core is written, or, with the program kept dumpable, one in which no
// eight characters of the password shown appear (not in memory, not in the
// registers it saves).
TEST_P(CoreDump, HoldsNoPieceOfThePasswordShown) {
  if (skipped_here()) {
    GTEST_SKIP() << "the program runs under a launcher or Wine";
  }
  const core_case& c = GetParam();
  const std::string pattern = core_pattern();
  if (c.keep_dumpable && pattern.starts_with("|")) {
    GTEST_SKIP() << "cores go to " << pattern << ", not to a folder";
  }
  if (c.keep_dumpable && PASSMINT_SANITIZED != 0) {
    GTEST_SKIP() << "AddressSanitizer turns core dumps off: its shadow "
                    "memory would fill them";
  }
  const shared_folder folder;
  launch_options options = run_from(folder, c.keep_dumpable);
  options.limit = resource_limit{RLIMIT_CORE, RLIM_INFINITY};
  child_process child = start_program(options);
  std::string output;
  ASSERT_TRUE(write_all(child.input, std::to_string(c.length) + "\n"));
  ASSERT_TRUE(read_until(child.output, output, repeat_question)) << output;
  const std::size_t start = output.find(password_label) + password_label.size();
  const std::string password =
      output.substr(start, static_cast<std::size_t>(c.length));
  ASSERT_EQ(password.size(), static_cast<std::size_t>(c.length));

  kill(child.pid, SIGQUIT);
  const int status = finish(child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT)
      << describe_status(status);
  const std::vector<std::filesystem::path> cores = folder.cores();
  if (!c.keep_dumpable) {
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(cores.empty());
    return;
  }
  ASSERT_TRUE(WCOREDUMP(status)) << "no core written";
  ASSERT_EQ(cores.size(), 1U);
  const std::string core = contents(cores.front());
  ASSERT_GT(core.size(), 0U);
  for (std::size_t at = 0; at + piece_size <= password.size(); ++at) {
    const std::string piece = password.substr(at, piece_size);
    EXPECT_EQ(core.find(piece), std::string::npos)
        << "\"" << piece << "\" of " << password << " is in the core";
  }
}

INSTANTIATE_TEST_SUITE_P(
    AtTheRepeatQuestion, CoreDump,
    testing::Values(core_case{"length_12", 12, false},
                    core_case{"length_20", 20, false},
                    core_case{"length_50", 50, false},
                    core_case{"length_12_kept_dumpable", 12, true},
                    core_case{"length_20_kept_dumpable", 20, true},
                    core_case{"length_50_kept_dumpable", 50, true}),
    [](const testing::TestParamInfo<core_case>& row) {
      return std::string(row.param.name);
    });

// Opens /proc/PID/mem as nobody (or as this user, when not root) in a
// process of its own; returns 0 or the errno of the failure.
int open_memory_as_nobody(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/mem";
  const pid_t reader = fork();
  if (reader == 0) {
    if (getuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
      _exit(255);
    }
    const int fd = open(path.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  waitpid(reader, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the kernel keeps a process's memory from others of its user even
// when the process allows it (Yama's ptrace_scope above 0).
bool kernel_restricts_tracing() {
  std::ifstream in("/proc/sys/kernel/yama/ptrace_scope");
  int scope = 0;
  return in >> scope && scope > 0;
}

// Another process of the same user cannot open the program's memory, where
// one read of the generator's state would tell every password to come.
TEST(Memory, IsClosedToOtherProcessesOfTheSameUser) {
  if (skipped_here()) {
    GTEST_SKIP() << "the program runs under a launcher or Wine";
  }
  const shared_folder folder;
  for (const bool keep_dumpable : {false, true}) {
    child_process child = start_program(run_from(folder, keep_dumpable));
    std::string output;
    ASSERT_TRUE(read_until(child.output, output, length_prompt));
    const int error = open_memory_as_nobody(child.pid);
    if (!keep_dumpable) {
      EXPECT_EQ(error, EACCES);
    } else if (!kernel_restricts_tracing()) {
      // The same reader succeeds once the program stays open to it: the
      // refusal above is the program's doing.
      EXPECT_EQ(error, 0);
    }
    finish(child);
  }
}

}  // namespace
}  // namespace passmint::e2e
