// SPDX-License-Identifier: ISC
// passmint --copy against real clipboards: an X server with xclip as the
// reader, a Wayland compositor with wl-paste (tests/clipboard_test.sh starts
// both and names them in the environment), and, for passmint.exe under
// Wine (test e2e_windows), Windows' with passmint_clipboard_reader.exe. Without
// them these tests skip. The test process adopts the process that --copy
// leaves behind, so that its end is seen, not assumed. On X11 and Wayland
// passmint runs as the user nobody, under Debian's default limit of locked
// memory, as an ordinary user would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process_harness.h"
#include "test_support.h"

namespace passmint::e2e {
namespace {

constexpr std::string_view helper_argument = "--clipboard-helper";
constexpr std::string_view secret_mark = "x-kde-passwordManagerHint";
constexpr std::string_view other_text = "other text";
// Debian's RLIMIT_MEMLOCK, which an ordinary user's passmint runs under.
constexpr rlim_t default_memory_lock = rlim_t{8} << 20;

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

// The options passmint runs with on `backend`, after `options`.
launch_options for_backend(const clipboard_backend& backend,
                           launch_options options) {
  options.environment.insert(options.environment.begin(),
                             backend.environment.begin(),
                             backend.environment.end());
  options.as_nobody = backend.as_nobody;
  if (backend.as_nobody) {
    options.limit = resource_limit{RLIMIT_MEMLOCK, default_memory_lock};
  }
  return options;
}

// The clipboard's text, or nullopt when it holds none.
std::optional<std::string> paste(const clipboard_backend& backend) {
  const run_result pasted = run_tool(backend, backend.paste);
  if (pasted.status != 0) {
    return std::nullopt;
  }
  if (backend.paste_first_line) {
    const std::string line = pasted.output.substr(0, pasted.output.find('\n'));
    return line != "no text" ? std::optional(line) : std::nullopt;
  }
  return pasted.output;
}

// Whether the clipboard is empty now or within a few seconds: a server
// lets go of what a program that ended held as it sees the end.
bool ends_up_empty(const clipboard_backend& backend) {
  constexpr int tries = 50;
  for (int i = 0; i < tries; ++i) {
    if (!paste(backend)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The adopted processes still running: what a copy left behind.
std::vector<pid_t> running_leftovers() {
  std::vector<pid_t> running;
  for (const pid_t pid : adopted_processes("")) {
    if (still_running(pid)) {
      running.push_back(pid);
    }
  }
  return running;
}

// Whether the file at `path` holds `text`, read a block at a time.
bool file_holds(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 1 << 16> block{};
  std::string window;
  while (in.read(block.data(), block.size()) || in.gcount() > 0) {
    window.append(block.data(), static_cast<std::size_t>(in.gcount()));
    if (window.find(text) != std::string::npos) {
      return true;
    }
    window.erase(0, window.size() - std::min(window.size(), text.size()));
  }
  return false;
}

// Regular files under `folders` that hold `text`, each folder searched on
// its own file system only: where a copy can land, not a checkout bound
// into it.
std::vector<std::string> files_holding(const std::vector<std::string>& folders,
                                       const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    struct stat root {};
    if (lstat(folder.c_str(), &root) != 0) {
      continue;
    }
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied,
             error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
      struct stat status {};
      if (lstat(entry->path().c_str(), &status) != 0) {
        continue;
      }
      if (status.st_dev != root.st_dev) {
        entry.disable_recursion_pending();
      } else if (S_ISREG(status.st_mode) && file_holds(entry->path(), text)) {
        found.push_back(entry->path());
      }
    }
  }
  return found;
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
  backend.as_nobody = true;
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

// The test X server's display number.
std::string x_display_number() {
  const char* display = variable("PASSMINT_TEST_X_DISPLAY");
  return display != nullptr ? std::string(display).substr(1) : "";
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

// Whether the tests have a /tmp of their own (tests/clipboard_test.sh),
// where they may lay sockets and files of their own.
bool private_tmp() { return variable("PASSMINT_TEST_PRIVATE_TMP") != nullptr; }

// One run of passmint --copy, and the process it left behind.
struct copy_run {
  run_result result;
  pid_t helper = -1;
  bool helper_running = false;  // when passmint had ended
};

// A clipboard backend and what the tests do with it.
class ClipboardTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { adopt_orphans(); }
  void TearDown() override { reap_leftovers(); }

  // Skips the test when `backend` is not named.
  void use(std::optional<clipboard_backend> backend, std::string_view name) {
    backend_ = std::move(backend);
    if (!backend_) {
      GTEST_SKIP() << name
                   << " server not named (tests/clipboard_test.sh starts one)";
    }
  }

  // passmint --copy=SECONDS, and what to make: by default a password of 16.
  copy_run copy(const std::string& seconds,
                const std::vector<std::string>& what = {"16"},
                launch_options setting = {}) {
    const std::vector<pid_t> before = adopted_processes(helper_argument);
    launch_options options = for_backend(*backend_, std::move(setting));
    options.arguments = {"--copy=" + seconds};
    options.arguments.insert(options.arguments.end(), what.begin(), what.end());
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

  std::optional<std::string> paste() { return e2e::paste(*backend_); }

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

  // Files where a copy might land that hold `text`.
  std::vector<std::string> files_holding(const std::string& text) const {
    return e2e::files_holding(backend_->private_folders, text);
  }

  std::optional<clipboard_backend> backend_;
};

// What holds on every clipboard.
class Clipboard : public ClipboardTest,
                  public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    use(GetParam() == "x11"       ? x11()
        : GetParam() == "wayland" ? wayland()
                                  : windows(),
        GetParam());
  }
};

// What the tests lay out in the tests' own /tmp, for one backend.
class OwnTmpClipboard : public ClipboardTest {
 protected:
  void use_with_own_tmp(std::optional<clipboard_backend> backend,
                        std::string_view name) {
    use(std::move(backend), name);
    if (backend_ && !private_tmp()) {
      GTEST_SKIP() << "no /tmp of the tests' own";
    }
  }
};

class X11Clipboard : public OwnTmpClipboard {
 protected:
  void SetUp() override { use_with_own_tmp(x11(), "X11"); }
};

class WaylandClipboard : public OwnTmpClipboard {
 protected:
  void SetUp() override { use_with_own_tmp(wayland(), "Wayland"); }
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

// Six words, and the longest passphrase the options make: twenty words,
// eight-character separators, a digit.
TEST_P(Clipboard, CopiesAPassphraseAsItDoesAPassword) {
  for (const passphrase_settings& settings :
       {passphrase_settings{6, "-", false, true},
        passphrase_settings{20, "+-+-+-+-", false, true}}) {
    const std::string words = std::to_string(settings.words);
    const copy_run run = copy(
        "2", {"-w", words, "--separator=" + std::string(settings.separator),
              "--with-digit"});
    EXPECT_EQ(describe_status(run.result.status), describe_status(0));
    EXPECT_EQ(run.result.output, "");
    EXPECT_EQ(run.result.errors, "a passphrase of " + words +
                                     " words is on the clipboard, cleared in "
                                     "2 seconds\n");
    const std::optional<std::string> passphrase = paste();
    ASSERT_TRUE(passphrase);
    EXPECT_EQ(passphrase_readings(*passphrase, settings), 1U) << *passphrase;
    expect_helper_ends(run);
    EXPECT_EQ(paste(), std::nullopt);
  }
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

// A clearer ended early, as a session's end or a user may end it, takes
// the password with it: nothing keeps serving it, nothing holds it.
TEST_P(Clipboard, LeavesNothingWhenTheClearerIsKilled) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a signal");
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    const copy_run run = copy("60");
    ASSERT_GT(run.helper, 0);
    const std::optional<std::string> password = paste();
    ASSERT_TRUE(password);
    kill(run.helper, signal_number);
    EXPECT_EQ(describe_status(wait_for_adopted(run.helper)),
              killed_by(signal_number));
    EXPECT_TRUE(ends_up_empty(*backend_)) << killed_by(signal_number);
    EXPECT_EQ(running_leftovers(), std::vector<pid_t>());
    EXPECT_EQ(files_holding(*password), std::vector<std::string>());
    reap_leftovers();
  }
}

// A socket listening at an X display's name: a server that accepts and
// never answers, or a stranger's in the server's place.
struct x_listener {
  int fd = -1;
  explicit x_listener(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(),
                name.size());
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                             name.size() + 1);
    if (!abstract) {
      unlink(name.c_str());
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        listen(fd, 4) != 0 || (!abstract && chmod(name.c_str(), 0777) != 0)) {
      ADD_FAILURE() << "cannot listen at " << name;
    }
  }
  x_listener(const x_listener&) = delete;
  x_listener& operator=(const x_listener&) = delete;
  ~x_listener() { close(fd); }
  bool called() const {
    const int accepted = accept(fd, nullptr, nullptr);
    if (accepted >= 0) {
      close(accepted);
    }
    return accepted >= 0;
  }
};

constexpr std::string_view x11_socket_folder = "/tmp/.X11-unix/X";

// Where the server's socket file is there, passmint takes it, not the
// abstract name that another user may have claimed, who would be given the
// user's cookie. A DISPLAY with a run of zeros before its number reaches
// the same server.
TEST_F(X11Clipboard, ReachesTheServerByItsSocketFile) {
  const std::string taken = "59001";
  const std::string file = std::string(x11_socket_folder) + taken;
  unlink(file.c_str());
  ASSERT_EQ(link((std::string(x11_socket_folder) + x_display_number()).c_str(),
                 file.c_str()),
            0);
  const x_listener stranger(file, true);
  for (const std::string& display :
       {":" + taken, ":" + std::string(300, '0') + x_display_number()}) {
    launch_options options;
    options.environment = {"DISPLAY=" + display};
    const copy_run run = copy("1", {"16"}, options);
    EXPECT_EQ(describe_status(run.result.status), describe_status(0))
        << run.result.errors;
    EXPECT_EQ(paste().value_or("").size(), 16U);
    EXPECT_FALSE(stranger.called());
    expect_helper_ends(run);
  }
  unlink(file.c_str());
}

// A server that accepts and never answers keeps the clearer no longer than
// its own budget, whether the parent waits for it or was interrupted.
TEST_F(X11Clipboard, EndsInTimeWhenTheServerIsSilent) {
  const std::string display = "59002";
  const x_listener silent(std::string(x11_socket_folder) + display, false);
  launch_options options = for_backend(*backend_, {});
  options.environment.push_back("DISPLAY=:" + display);
  options.arguments = {"--copy", "16"};
  const run_result waited = run_program("", options);
  EXPECT_EQ(waited.errors,
            "passmint: the display server or wl-copy did not answer in time\n");
  EXPECT_EQ(describe_status(waited.status), exited_with(1));

  // Interrupted once its clearer has started, which it then leaves.
  child_process parent = start_program(options);
  const std::string children = "/proc/" + std::to_string(parent.pid) +
                               "/task/" + std::to_string(parent.pid) +
                               "/children";
  pid_t helper = 0;
  for (int i = 0; i < 1000 && helper == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream(children) >> helper;
  }
  ASSERT_GT(helper, 0);
  kill(parent.pid, SIGINT);
  EXPECT_EQ(describe_status(finish(parent)), killed_by(SIGINT));
  EXPECT_EQ(describe_status(wait_for_adopted(helper)), exited_with(1));
  EXPECT_EQ(running_leftovers(), std::vector<pid_t>());
}

// Debian 12's wl-copy keeps its copy in a file under /tmp, whatever
// TMPDIR says: with /tmp on disk, as there, it is given a /tmp of its own
// in memory, and nothing reaches the disk. Where namespaces are refused,
// /tmp is in memory here, which such a wl-copy may use, and a later one
// uses a folder of passmint's that the clearer removes.
TEST_F(WaylandClipboard, KeepsWlCopysFileOffTheDisk) {
  const char* disk = variable("PASSMINT_TEST_DISK_FOLDER");
  if (disk == nullptr) {
    GTEST_SKIP() << "no folder on disk";
  }
  launch_options on_disk;
  on_disk.tmp_folder = disk;
  launch_options without_namespaces;
  without_namespaces.fault = injected_fault{SYS_unshare, EPERM};
  for (const launch_options& setting : {on_disk, without_namespaces}) {
    const copy_run run = copy("2", {"16"}, setting);
    EXPECT_EQ(describe_status(run.result.status), describe_status(0))
        << run.result.errors;
    const std::optional<std::string> password = paste();
    ASSERT_TRUE(password);
    EXPECT_EQ(e2e::files_holding({disk}, *password),
              std::vector<std::string>());
    expect_helper_ends(run);
    EXPECT_EQ(paste(), std::nullopt);
    EXPECT_EQ(files_holding(*password), std::vector<std::string>());
    EXPECT_EQ(running_leftovers(), std::vector<pid_t>());
  }
}

// What a killed clearer left in passmint's folder is removed by the next
// copy; a folder that a living clearer holds is not.
TEST_F(WaylandClipboard, RemovesWhatAKilledCopyLeft) {
  const std::filesystem::path copies =
      std::filesystem::path(variable("PASSMINT_TEST_RUNTIME_DIR")) /
      "passmint-clipboard";
  const std::filesystem::path left = copies / "copy-left0";
  const std::filesystem::path held = copies / "copy-held0";
  for (const auto& folder : {left, held}) {
    std::filesystem::create_directories(folder / "wl-copy-buffer-x");
    std::ofstream(folder / "wl-copy-buffer-x" / "stdin") << "left over";
  }
  for (const auto& path :
       std::filesystem::recursive_directory_iterator(copies)) {
    ASSERT_EQ(lchown(path.path().c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(chown(copies.c_str(), nobody, nobody), 0);
  std::filesystem::permissions(copies, std::filesystem::perms::owner_all);
  const int holder = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const copy_run run = copy("1");
  EXPECT_EQ(describe_status(run.result.status), describe_status(0))
      << run.result.errors;
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(held / "wl-copy-buffer-x" / "stdin"));
  close(holder);
  expect_helper_ends(run);
  std::filesystem::remove_all(copies);
}

// What makes a copy fail, and what the test lays out for it.
enum class surroundings : std::uint8_t {
  plain,
  tmp_on_disk_without_namespaces,  // as Debian 12's, with namespaces refused
  xauthority_fifo,                 // XAUTHORITY names a FIFO
  silent_wl_paste,                 // wl-paste never sees the password
};

struct refusal_case {
  const char* name;
  const char* backend;
  std::vector<std::string> environment;
  std::string errors;
  surroundings setting = surroundings::plain;
  bool loads_x11 = false;  // only where passmint loads libxcb itself
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.name; }

class ClipboardRefusal : public testing::TestWithParam<refusal_case> {
 protected:
  static void SetUpTestSuite() { adopt_orphans(); }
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
  options.environment = c.environment;
  const std::string laid = testing::TempDir() + "passmint_laid_file";
  switch (c.setting) {
    case surroundings::plain:
      break;
    case surroundings::tmp_on_disk_without_namespaces: {
      // The tests run with a /tmp in memory and of their own
      // (tests/clipboard_test.sh): a folder on disk is laid over it.
      const char* disk = variable("PASSMINT_TEST_DISK_FOLDER");
      if (disk == nullptr || !private_tmp()) {
        GTEST_SKIP() << "no /tmp of the tests' own, or no folder on disk";
      }
      // wl-copy 2.2 and later keep their file under TMPDIR, which passmint
      // points at a folder of its own in memory.
      if (wl_copy_minor_version(*backend) != 1) {
        GTEST_SKIP() << "this wl-copy does not write to /tmp";
      }
      options.tmp_folder = disk;
      options.fault = injected_fault{SYS_unshare, EPERM};
      break;
    }
    case surroundings::xauthority_fifo:
      unlink(laid.c_str());
      ASSERT_EQ(mkfifo(laid.c_str(), 0666), 0);
      options.environment.push_back("XAUTHORITY=" + laid);
      break;
    case surroundings::silent_wl_paste:
      std::ofstream(laid) << "#!/bin/sh\nexec sleep 3\n";
      ASSERT_EQ(chmod(laid.c_str(), 0755), 0);
      options.laid_files = {{laid, "/usr/bin/wl-paste"}};
      break;
  }
  const run_result result = run_program("", for_backend(*backend, options));
  EXPECT_EQ(describe_status(result.status), describe_status(1 << 8));
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(running_leftovers(), std::vector<pid_t>());
  EXPECT_EQ(paste(*backend), std::nullopt);
  unlink(laid.c_str());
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
                     "passmint: cannot reach the X display: Connection "
                     "refused\n"},
        refusal_case{"DisplayNumberTooLarge",
                     "x11",
                     {"DISPLAY=:59536"},
                     "passmint: DISPLAY is not [HOST]:NUMBER[.SCREEN], with "
                     "NUMBER up to 59535 and HOST empty, unix, localhost or an "
                     "address\n"},
        refusal_case{"XauthorityAFifo",
                     "x11",
                     {},
                     "passmint: XAUTHORITY, or ~/.Xauthority, is not a regular "
                     "file\n",
                     surroundings::xauthority_fifo},
        refusal_case{
            "RuntimeFolderShared",
            "wayland",
            {"XDG_RUNTIME_DIR=/tmp"},
            "passmint: XDG_RUNTIME_DIR is unset, not private or not in "
            "memory\n"},
        refusal_case{"WaylandSocketTooLong",
                     "wayland",
                     {"WAYLAND_DISPLAY=" + std::string(120, 'w')},
                     "passmint: WAYLAND_DISPLAY, under XDG_RUNTIME_DIR unless "
                     "a path, names a socket longer than 107 bytes\n"},
        refusal_case{
            "TmpOnDiskWithoutNamespaces",
            "wayland",
            {},
            "passmint: this wl-copy keeps what it copies in a file under "
            "/tmp, which is not in memory, and user namespaces, which would "
            "give it a /tmp of its own, are refused; refusing to put a "
            "password on disk: mount a tmpfs on /tmp, install wl-clipboard "
            "2.2 or later, or, where XWayland serves the programs to paste "
            "into, run passmint under env -u WAYLAND_DISPLAY\n",
            surroundings::tmp_on_disk_without_namespaces},
        // wl-copy holds the password, but the clipboard never shows it: the
        // clearer gives up within its budget, and wl-copy goes with it.
        refusal_case{"PasswordNeverShows",
                     "wayland",
                     {},
                     "passmint: the password did not show on the clipboard\n",
                     surroundings::silent_wl_paste},
        // An empty libxcb.so.1 first in the loader's path.
        refusal_case{"X11LibraryUnloadable",
                     "x11",
                     {"LD_LIBRARY_PATH=" PASSMINT_UNLOADABLE_LIBRARY_DIR},
                     "passmint: cannot load "
                     "libxcb.so.1: " PASSMINT_UNLOADABLE_LIBRARY_DIR
                     "/libxcb.so.1: file too short\n",
                     surroundings::plain,
                     true}),
    [](const testing::TestParamInfo<refusal_case>& row) {
      return std::string(row.param.name);
    });

// The clearer started by hand is as closed as the first process: under a
// tracer, or where it cannot tell, it refuses before it reads a password.
struct helper_case {
  const char* name;
  tracing trace;
  std::optional<injected_fault> fault;
  std::string errors;
};

void PrintTo(const helper_case& c, std::ostream* out) { *out << c.name; }

class ClipboardHelper : public testing::TestWithParam<helper_case> {};

TEST_P(ClipboardHelper, RefusesWhereItMayBeTraced) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a tracer or a fault");
  const helper_case& c = GetParam();
  if (c.trace != tracing::none && (has_launcher() || PASSMINT_SANITIZED != 0)) {
    GTEST_SKIP() << "the launcher would be traced, or LeakSanitizer, which "
                    "cannot work under a tracer, would say so";
  }
  launch_options options;
  options.arguments = {std::string(helper_argument), "2"};
  options.trace = c.trace;
  options.fault = c.fault;
  const run_result result = run_program("S3cr3t-Pa55word!", options);
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(describe_status(result.status), exited_with(1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardHelper,
    testing::Values(
        helper_case{"Traced", tracing::from_start, std::nullopt,
                    "passmint: the process that clears the clipboard is "
                    "traced by another process\n"},
        // Where /proc does not answer.
        helper_case{"CannotTellTracer", tracing::none,
                    injected_fault{SYS_fstatfs, ENOSYS},
                    "passmint: cannot tell whether another process traces the "
                    "process that clears the clipboard: Function not "
                    "implemented\n"}),
    [](const testing::TestParamInfo<helper_case>& row) {
      return std::string(row.param.name);
    });

}  // namespace
}  // namespace passmint::e2e
