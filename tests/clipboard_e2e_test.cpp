// SPDX-License-Identifier: ISC
// passmint --copy against real clipboards: an X server with xclip as the
// reader, a Wayland compositor with wl-paste (tests/clipboard_test.sh starts
// both and names them in the environment), and, for passmint.exe under
// Wine (test e2e_windows), Windows' with passmint_clipboard_reader.exe. Without
// them these tests skip. The test process adopts the process that --copy
// leaves behind, so that its end is seen, not assumed.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "process_harness.h"
#include "test_support.h"

namespace passmint::e2e {
namespace {

constexpr std::string_view helper_argument = "--clipboard-helper";
constexpr std::string_view secret_mark = "x-kde-passwordManagerHint";
constexpr std::string_view other_text = "other text";

// A clipboard and the programs that read and write it.
struct clipboard_backend {
  std::vector<std::string> environment;  // for passmint and the tools
  bool as_nobody = false;
  std::vector<std::string> paste;    // writes the clipboard's text
  bool paste_first_line = false;     // ...on its first line, "no text" if none
  std::vector<std::string> targets;  // writes what it offers
  std::vector<std::string> marks;    // what `targets` must show, if it can
  std::vector<std::string> mark;     // writes the secret hint's content
  std::string copy_other;            // copies other_text (a shell command)
  std::string retake;  // takes the clipboard over with the same text, as a
                       // clipboard manager does; empty where passmint cannot
                       // tell such a copy from another
  std::vector<std::string> private_folders;  // where a copy might land
  bool errors_to_file = false;               // see launch_options::errors_file
};

std::vector<std::string> shell(const std::string& command) {
  return {"/bin/sh", "-c", command};
}

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Runs a tool of the backend's, as the backend's user, in its environment.
run_result run_tool(const clipboard_backend& backend,
                    std::vector<std::string> command) {
  launch_options options;
  options.command = std::move(command);
  options.environment = backend.environment;
  options.as_nobody = backend.as_nobody;
  return run_program("", options);
}

// wl-copy's minor version when its major one is 2 (2.1.0: 1), as the
// tests read it; -1 when unknown.
int wl_copy_minor_version(const clipboard_backend& backend) {
  const run_result version = run_tool(backend, {"/usr/bin/wl-copy", "-v"});
  constexpr std::string_view prefix = "wl-clipboard 2.";
  if (!version.output.starts_with(prefix)) {
    return -1;
  }
  int minor = -1;
  const char* digits = version.output.c_str() + prefix.size();
  std::from_chars(digits, digits + std::strlen(digits), minor);
  return minor;
}

std::optional<clipboard_backend> x11() {
  const char* display = variable("PASSMINT_TEST_X_DISPLAY");
  if (display == nullptr) {
    return std::nullopt;
  }
  clipboard_backend backend;
  backend.environment = {std::string("DISPLAY=") + display, "WAYLAND_DISPLAY"};
  const std::vector<std::string> xclip = {"/usr/bin/xclip", "-o", "-selection",
                                          "clipboard"};
  backend.paste = xclip;
  backend.targets = xclip;
  backend.targets.insert(backend.targets.end(), {"-t", "TARGETS"});
  backend.mark = xclip;
  backend.mark.insert(backend.mark.end(), {"-t", std::string(secret_mark)});
  backend.copy_other = "printf '" + std::string(other_text) +
                       "' | xclip -i -selection clipboard >/dev/null 2>&1";
  backend.retake =
      "xclip -o -selection clipboard | xclip -i -selection clipboard "
      ">/dev/null 2>&1";
  backend.marks = {std::string(secret_mark)};
  backend.private_folders = {"/tmp", "/dev/shm"};
  return backend;
}

std::optional<clipboard_backend> wayland() {
  const char* display = variable("PASSMINT_TEST_WAYLAND_DISPLAY");
  const char* runtime = variable("PASSMINT_TEST_RUNTIME_DIR");
  if (display == nullptr || runtime == nullptr) {
    return std::nullopt;
  }
  clipboard_backend backend;
  backend.environment = {std::string("WAYLAND_DISPLAY=") + display,
                         std::string("XDG_RUNTIME_DIR=") + runtime, "DISPLAY"};
  backend.as_nobody = true;
  backend.paste = {"/usr/bin/wl-paste", "--no-newline"};
  backend.targets = {"/usr/bin/wl-paste", "--list-types"};
  backend.mark = {"/usr/bin/wl-paste", "--no-newline", "--type",
                  std::string(secret_mark)};
  backend.copy_other =
      "wl-copy '" + std::string(other_text) + "' >/dev/null 2>&1";
  backend.retake = "wl-paste --no-newline | wl-copy >/dev/null 2>&1";
  // --sensitive, which offers the mark, came with wl-copy 2.3.
  constexpr int marking_minor_version = 3;
  if (wl_copy_minor_version(backend) >= marking_minor_version) {
    backend.marks = {std::string(secret_mark)};
  }
  backend.private_folders = {"/tmp", "/dev/shm", runtime};
  return backend;
}

std::vector<std::string> words_of(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text != nullptr ? text : "");
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

std::optional<clipboard_backend> windows() {
  const char* reader = variable("PASSMINT_TEST_WINDOWS_CLIPBOARD");
  // Built with the Windows build's tests (tools/build-windows test).
  if (!runs_windows_program() || reader == nullptr ||
      !std::filesystem::exists(reader)) {
    return std::nullopt;
  }
  clipboard_backend backend;
  const std::vector<std::string> launcher =
      words_of(std::getenv("PASSMINT_E2E_LAUNCHER"));
  backend.paste = launcher;
  backend.paste.insert(backend.paste.end(), {reader, "read"});
  backend.paste_first_line = true;
  backend.targets = backend.paste;
  backend.marks = {"ExcludeClipboardContentFromMonitorProcessing 0",
                   "CanIncludeInClipboardHistory 0",
                   "CanUploadToCloudClipboard 0", "Clipboard Viewer Ignore 0"};
  std::string copy;
  for (const std::string& word : launcher) {
    copy += word + " ";
  }
  backend.copy_other = copy + "'" + reader + "' copy '" +
                       std::string(other_text) + "' >/dev/null 2>&1";
  backend.errors_to_file = true;
  return backend;
}

// One run of passmint --copy, and the process it left behind.
struct copy_run {
  run_result result;
  pid_t helper = -1;
  bool helper_running = false;  // when passmint had ended
};

class Clipboard : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { adopt_orphans(); }
  void TearDown() override { reap_leftovers(); }

  void SetUp() override {
    backend_ = GetParam() == "x11"       ? x11()
               : GetParam() == "wayland" ? wayland()
                                         : windows();
    if (!backend_) {
      GTEST_SKIP() << GetParam()
                   << " server not named (tests/clipboard_test.sh starts one)";
    }
  }

  // passmint --copy=SECONDS, and what to make: by default a password of 16.
  copy_run copy(const std::string& seconds,
                const std::vector<std::string>& what = {"16"}) {
    const std::vector<pid_t> before = adopted_processes(helper_argument);
    launch_options options;
    options.arguments = {"--copy=" + seconds};
    options.arguments.insert(options.arguments.end(), what.begin(), what.end());
    options.environment = backend_->environment;
    options.as_nobody = backend_->as_nobody;
    const std::string errors = testing::TempDir() + "clipboard_errors";
    if (backend_->errors_to_file) {
      options.errors_file = errors.c_str();
    }
    copy_run run;
    run.result = run_program("", options);
    for (const pid_t pid : adopted_processes(helper_argument)) {
      if (std::find(before.begin(), before.end(), pid) == before.end()) {
        EXPECT_EQ(run.helper, -1) << "more than one helper";
        run.helper = pid;
      }
    }
    run.helper_running = run.helper > 0 && still_running(run.helper);
    return run;
  }

  // The clipboard's text, or nullopt when it holds none.
  std::optional<std::string> paste() {
    const run_result pasted = run_tool(*backend_, backend_->paste);
    if (pasted.status != 0) {
      return std::nullopt;
    }
    if (backend_->paste_first_line) {
      const std::string line =
          pasted.output.substr(0, pasted.output.find('\n'));
      return line != "no text" ? std::optional(line) : std::nullopt;
    }
    return pasted.output;
  }

  void shell_command(const std::string& command) {
    ASSERT_EQ(describe_status(run_tool(*backend_, shell(command)).status),
              describe_status(0))
        << command;
  }

  // Waits for the helper, which must end well.
  static void expect_helper_ends(const copy_run& run) {
    ASSERT_GT(run.helper, 0);
    EXPECT_EQ(describe_status(wait_for_adopted(run.helper)),
              describe_status(0));
  }

  // Files under the backend's folders that hold `text`.
  std::vector<std::string> files_holding(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& folder : backend_->private_folders) {
      std::error_code error;
      for (auto entry = std::filesystem::recursive_directory_iterator(
               folder,
               std::filesystem::directory_options::skip_permission_denied,
               error);
           !error && entry != std::filesystem::recursive_directory_iterator();
           entry.increment(error)) {
        if (!entry->is_regular_file(error)) {
          continue;
        }
        std::ifstream in(entry->path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos) {
          found.push_back(entry->path());
        }
      }
    }
    return found;
  }

  std::optional<clipboard_backend> backend_;
};

TEST_P(Clipboard, CopiesUnseenMarkedAndClearsAtTheDeadline) {
  const copy_run run = copy("2");
  EXPECT_EQ(describe_status(run.result.status), describe_status(0));
  EXPECT_EQ(run.result.output, "");
  EXPECT_EQ(run.result.errors,
            "a password of 16 characters is on the clipboard, cleared in 2 "
            "seconds\n");
  // passmint returned, and standard output reached its end, while the
  // helper still waited for the deadline.
  EXPECT_TRUE(run.helper_running);

  const std::optional<std::string> password = paste();
  ASSERT_TRUE(password);
  EXPECT_EQ(password->size(), 16U) << *password;
  EXPECT_EQ(password_flaw(*password), "") << *password;
  const run_result targets = run_tool(*backend_, backend_->targets);
  for (const std::string& mark : backend_->marks) {
    EXPECT_NE(targets.output.find(mark), std::string::npos) << targets.output;
  }
  if (!backend_->marks.empty() && !backend_->mark.empty()) {
    EXPECT_EQ(run_tool(*backend_, backend_->mark).output, "secret");
  }

  expect_helper_ends(run);
  EXPECT_EQ(paste(), std::nullopt);
  EXPECT_EQ(files_holding(*password), std::vector<std::string>());
}

TEST_P(Clipboard, CopiesAPassphraseAsItDoesAPassword) {
  const copy_run run = copy("2", {"-w", "6", "--with-digit"});
  EXPECT_EQ(describe_status(run.result.status), describe_status(0));
  EXPECT_EQ(run.result.output, "");
  EXPECT_EQ(run.result.errors,
            "a passphrase of 6 words is on the clipboard, cleared in 2 "
            "seconds\n");
  const std::optional<std::string> passphrase = paste();
  ASSERT_TRUE(passphrase);
  EXPECT_EQ(passphrase_readings(*passphrase, {6, "-", false, true}), 1U)
      << *passphrase;
  expect_helper_ends(run);
  EXPECT_EQ(paste(), std::nullopt);
}

TEST_P(Clipboard, LeavesAnotherCopyAlone) {
  const copy_run run = copy("2");
  shell_command(backend_->copy_other);
  expect_helper_ends(run);
  EXPECT_EQ(paste(), std::string(other_text));
}

TEST_P(Clipboard, ClearsTheSameTextTakenOverByAManager) {
  if (backend_->retake.empty()) {
    GTEST_SKIP() << "cleared by the clipboard's sequence number alone";
  }
  const copy_run run = copy("2");
  const std::optional<std::string> password = paste();
  shell_command(backend_->retake);
  ASSERT_TRUE(password);
  EXPECT_EQ(paste(), password) << "not taken over";
  expect_helper_ends(run);
  EXPECT_EQ(paste(), std::nullopt);
}

TEST_P(Clipboard, TwoCopiesEachClearOnlyTheirOwn) {
  const copy_run first = copy("2");
  const copy_run second = copy("4");
  const std::optional<std::string> password = paste();
  ASSERT_TRUE(password);
  expect_helper_ends(first);
  EXPECT_EQ(paste(), password);
  expect_helper_ends(second);
  EXPECT_EQ(paste(), std::nullopt);
}

// What makes a copy fail, with the environment that causes it.
struct refusal_case {
  const char* name;
  const char* backend;
  std::vector<std::string> environment;
  std::string errors;
  bool tmp_on_disk = false;  // /tmp is on disk for the run
  bool loads_x11 = false;    // only where passmint loads libxcb itself
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.name; }

class ClipboardRefusal : public testing::TestWithParam<refusal_case> {
 protected:
  void TearDown() override { reap_leftovers(); }
};

TEST_P(ClipboardRefusal, FailsWithTheReason) {
  const refusal_case& c = GetParam();
  const std::optional<clipboard_backend> backend =
      std::string_view(c.backend) == "x11" ? x11() : wayland();
  if (!backend) {
    GTEST_SKIP() << c.backend << " server not named";
  }
  if (c.loads_x11 && !PASSMINT_LOADS_X11) {
    GTEST_SKIP() << "libxcb is linked in";
  }
  launch_options options;
  options.arguments = {"--copy", "16"};
  options.environment = backend->environment;
  options.environment.insert(options.environment.end(), c.environment.begin(),
                             c.environment.end());
  options.as_nobody = backend->as_nobody;
  // The tests run with a /tmp in memory and of their own
  // (tests/clipboard_test.sh): a folder on disk is laid over it for the run.
  const char* disk_folder = variable("PASSMINT_TEST_DISK_FOLDER");
  if (c.tmp_on_disk) {
    if (disk_folder == nullptr ||
        variable("PASSMINT_TEST_PRIVATE_TMP") == nullptr) {
      GTEST_SKIP() << "no /tmp of the tests' own, or no folder on disk";
    }
    // wl-copy 2.2 and later keep their copy under TMPDIR, which passmint
    // points at the runtime folder.
    if (wl_copy_minor_version(*backend) != 1) {
      GTEST_SKIP() << "this wl-copy does not write to /tmp";
    }
    options.tmp_folder = disk_folder;
  }
  const run_result result = run_program("", options);
  EXPECT_EQ(describe_status(result.status), describe_status(1 << 8));
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(adopted_processes(helper_argument), std::vector<pid_t>());
}

INSTANTIATE_TEST_SUITE_P(Servers, Clipboard,
                         testing::Values("x11", "wayland", "windows"),
                         [](const testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardRefusal,
    testing::Values(
        refusal_case{"NoXServer",
                     "x11",
                     {"DISPLAY=:9999"},
                     "passmint: cannot reach the X display: No such file or "
                     "directory\n"},
        refusal_case{
            "RuntimeFolderShared",
            "wayland",
            {"XDG_RUNTIME_DIR=/tmp"},
            "passmint: XDG_RUNTIME_DIR is unset, not private or not in "
            "memory\n"},
        refusal_case{"TmpOnDisk",
                     "wayland",
                     {},
                     "passmint: this wl-copy keeps what it copies in a file "
                     "under /tmp, which is not in memory; refusing to put a "
                     "password on disk\n",
                     true},
        // An empty libxcb.so.1 first in the loader's path.
        refusal_case{"X11LibraryUnloadable",
                     "x11",
                     {"LD_LIBRARY_PATH=" PASSMINT_UNLOADABLE_LIBRARY_DIR},
                     "passmint: cannot load "
                     "libxcb.so.1: " PASSMINT_UNLOADABLE_LIBRARY_DIR
                     "/libxcb.so.1: file too short\n",
                     false,
                     true}),
    [](const testing::TestParamInfo<refusal_case>& row) {
      return std::string(row.param.name);
    });

}  // namespace
}  // namespace passmint::e2e
