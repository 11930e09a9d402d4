// SPDX-License-Identifier: ISC
// Nothing of a password outlives its use: a core dump requested while the
// program waits holds no piece of the password it showed, and another
// process of the same user cannot read the program's memory. The program is
// run as the user nobody (when the tests run as root, which may read any
// process), from a copy that nobody may run.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/password.h"
#include "io/buffered_io.h"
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

// Names a parameterized case in failure messages.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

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

// Opens `path` as nobody (or as this user, when not root) in a process of
// its own, which hands the descriptor over as it would keep it; returns 0,
// with `fd` set, or the errno of the failure.
int open_as_nobody(const std::string& path, int& fd) {
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    return errno;
  }
  const pid_t opener = fork();
  if (opener == 0) {
    if (getuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
      _exit(255);
    }
    const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = opened >= 0 ? 0 : errno;
    iovec part{&error, sizeof error};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (opened >= 0) {
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      cmsghdr* const header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(header), &opened, sizeof opened);
    }
    _exit(sendmsg(ends[1], &message, 0) == sizeof error ? 0 : 255);
  }
  close(ends[1]);
  int error = -1;
  iovec part{&error, sizeof error};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  if (recvmsg(ends[0], &message, MSG_CMSG_CLOEXEC) == sizeof error &&
      error == 0) {
    const cmsghdr* const header = CMSG_FIRSTHDR(&message);
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    } else {
      error = -1;
    }
  }
  close(ends[0]);
  waitpid(opener, nullptr, 0);
  return error;
}

std::string proc_file(pid_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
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
    int fd = -1;
    const int error = open_as_nobody(proc_file(child.pid, "mem"), fd);
    if (fd >= 0) {
      close(fd);
    }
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

// --- the window at start ---
//
// Between exec and its first act, closing itself, the program is open to
// other processes of its user like any other: one that opens its memory
// then keeps the descriptor, and the kernel checks no more. The tests open
// the program's memory in that window (stopped by the harness at its first
// instruction) and read it again once a password is shown.

// A writable area of the program's memory, as its smaps file lists it.
struct memory_area {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string name;
  long locked_kib = 0;
  bool readable = true;  // false: a read through /proc/PID/mem failed
  std::string bytes;     // when readable
};

// Larger areas are the sanitizers' reserved shadow, never the generator.
constexpr std::uintptr_t largest_area_read = std::uintptr_t{64} << 20U;

std::string read_all(int fd) {
  std::string text;
  std::array<char, 4096> block{};
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, block.data(), block.size(), at);
    if (got <= 0) {
      return text;
    }
    text.append(block.data(), static_cast<std::size_t>(got));
    at += got;
  }
}

// The writable areas that `smaps` lists now, each read through `memory`.
std::vector<memory_area> writable_memory(int smaps, int memory) {
  std::vector<memory_area> areas;
  bool taken = false;  // whether the last area listed is in `areas`
  std::istringstream listing(read_all(smaps));
  constexpr std::string_view locked_field = "Locked:";
  for (std::string line; std::getline(listing, line);) {
    // An area's line: "start-end permissions offset device inode [name]";
    // its fields follow, one a line ("Locked:    4 kB").
    std::istringstream fields(line);
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::string permissions;
    if (line.starts_with(locked_field)) {
      if (taken) {
        areas.back().locked_kib = std::stol(line.substr(locked_field.size()));
      }
    } else if (fields >> std::hex >> start >> dash >> end >> permissions &&
               dash == '-' && permissions.size() == 4) {
      taken = permissions[1] == 'w' && end - start <= largest_area_read;
      if (taken) {
        const std::size_t name = line.find('/');
        memory_area& area = areas.emplace_back();
        area.start = start;
        area.end = end;
        area.name = name == std::string::npos ? "" : line.substr(name);
      }
    }
  }
  for (memory_area& area : areas) {
    area.bytes.resize(area.end - area.start);
    area.readable = pread(memory, area.bytes.data(), area.bytes.size(),
                          static_cast<off_t>(area.start)) ==
                    static_cast<ssize_t>(area.bytes.size());
    if (!area.readable) {
      area.bytes.clear();
    }
  }
  return areas;
}

// Where the areas hold a generator's state from which the next password of
// `length` is `next_password`, found as an attacker would: every place that
// could hold one (8-byte aligned, at most a block's words drawn, those
// zeroed) is run forward. 0 when none.
std::uintptr_t state_telling(const std::vector<memory_area>& areas,
                             std::string_view next_password) {
  constexpr std::size_t state_size = sizeof(keystream_generator);
  constexpr std::size_t next_at = offsetof(keystream_generator, next);
  constexpr std::size_t block_at = offsetof(keystream_generator, block);
  for (const memory_area& area : areas) {
    const std::string_view bytes = area.bytes;
    for (std::size_t at = 0; at + state_size <= bytes.size(); at += 8) {
      std::size_t next = 0;
      std::memcpy(&next, bytes.data() + at + next_at, sizeof next);
      if (next > keystream_generator::block_words ||
          bytes.substr(at + block_at, next * 4).find_first_not_of('\0') !=
              std::string_view::npos ||
          bytes.substr(at, generator_key_size).find_first_not_of('\0') ==
              std::string_view::npos) {
        continue;
      }
      std::array<unsigned char, generator_key_size> key{};
      std::memcpy(key.data(), bytes.data() + at, key.size());
      keystream_generator candidate{key};
      std::memcpy(candidate.block.data(), bytes.data() + at + block_at,
                  sizeof candidate.block);
      candidate.next = next;
      const password_text predicted =
          compose_password(static_cast<int>(next_password.size()), candidate);
      if (predicted.view() == next_password) {
        return area.start + at;
      }
    }
  }
  return 0;
}

// Whether this kernel has secret memory (memfd_secret) to give.
bool kernel_has_secret_memory() {
  const auto fd = static_cast<int>(syscall(SYS_memfd_secret, 0));
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

// A descriptor opened as nobody, closed when the value goes away.
struct held_descriptor {
  int fd = -1;
  int error = 0;
  explicit held_descriptor(const std::string& path)
      : error(open_as_nobody(path, fd)) {}
  held_descriptor(const held_descriptor&) = delete;
  held_descriptor& operator=(const held_descriptor&) = delete;
  ~held_descriptor() {
    if (fd >= 0) {
      close(fd);
    }
  }
};

// `options` for a program stopped at its first instruction, with
// memfd_secret refused or not.
launch_options stopped_at_start(launch_options options,
                                bool secret_memory_refused) {
  options.trace = tracing::stopped_at_exec;
  if (secret_memory_refused) {
    options.fault = injected_fault{SYS_memfd_secret, ENOSYS};
  }
  return options;
}

// The program opened in the window at start: stopped at its first
// instruction, its memory and memory map opened as nobody, then let go.
struct opened_at_start {
  child_process child;
  held_descriptor memory;
  held_descriptor smaps;
  bool let_go = false;  // both opened, and the program goes on, untraced

  opened_at_start(const launch_options& options, bool secret_memory_refused)
      : child(start_program(stopped_at_start(options, secret_memory_refused))),
        memory(proc_file(child.pid, "mem")),
        smaps(proc_file(child.pid, "smaps")),
        let_go(memory.error == 0 && smaps.error == 0 &&
               ptrace(PTRACE_DETACH, child.pid, nullptr, nullptr) == 0) {}
};

// The password of `length` that `output` shows last.
std::string last_password(const std::string& output, std::size_t length) {
  const std::size_t label = output.rfind(password_label);
  return label == std::string::npos
             ? ""
             : output.substr(label + password_label.size(), length);
}

struct placement_case {
  const char* name;
  bool secret_memory_refused;  // memfd_secret fails (ENOSYS)
  rlim_t locked_memory_limit;  // RLIMIT_MEMLOCK; 0: as this process has it
};

class GeneratorState : public testing::TestWithParam<placement_case> {};

// The generator's state, which tells every password to come, lives in
// secret memory where the kernel has it: a descriptor to the program's
// memory opened at start reads everything else, yet finds no state that
// foretells the next password. Where secret memory is refused, the same
// reader finds it (the fallback's known limit, and the proof that the
// search works), in locked pages. Either way the pages that hold it are
// locked first, whatever RLIMIT_MEMLOCK leaves for the rest.
TEST_P(GeneratorState, IsOutOfReachOfDescriptorsOpenedAtStart) {
  if (skipped_here()) {
    GTEST_SKIP() << "the program runs under a launcher or Wine";
  }
  const placement_case& c = GetParam();
  const bool secret = !c.secret_memory_refused && kernel_has_secret_memory();
  if (!c.secret_memory_refused && !secret) {
    GTEST_SKIP() << "this kernel has no memfd_secret";
  }
  constexpr std::size_t length = 12;
  const shared_folder folder;
  launch_options options = run_from(folder, false);
  if (c.locked_memory_limit != 0) {
    options.limit = resource_limit{RLIMIT_MEMLOCK, c.locked_memory_limit};
  }
  opened_at_start program(options, c.secret_memory_refused);
  ASSERT_TRUE(program.let_go) << "cannot open its memory in the window";
  child_process& child = program.child;
  const held_descriptor& memory = program.memory;
  const held_descriptor& smaps = program.smaps;

  std::string output;
  ASSERT_TRUE(write_all(child.input, std::to_string(length) + "\n"));
  ASSERT_TRUE(read_until(child.output, output, repeat_question)) << output;
  const std::vector<memory_area> areas = writable_memory(smaps.fd, memory.fd);
  std::string next_output;
  ASSERT_TRUE(write_all(child.input, "y\n" + std::to_string(length) + "\n"));
  ASSERT_TRUE(read_until(child.output, next_output, repeat_question))
      << next_output;
  const std::string next_password = last_password(next_output, length);
  ASSERT_EQ(next_password.size(), length) << next_output;
  ASSERT_TRUE(write_all(child.input, "n\n"));
  EXPECT_TRUE(read_to_end(child.output, next_output));
  EXPECT_EQ(describe_status(finish(child)), describe_status(0));

  const std::uintptr_t found = state_telling(areas, next_password);
  if (secret) {
    EXPECT_EQ(found, 0U) << "the state foretelling " << next_password
                         << " was read at 0x" << std::hex << found;
    const auto hidden =
        std::count_if(areas.begin(), areas.end(), [](const memory_area& area) {
          return area.name.starts_with("/secretmem") && !area.readable &&
                 area.locked_kib * 1024 ==
                     static_cast<long>(area.end - area.start);
        });
    EXPECT_GT(hidden, 0) << "no unreadable, locked secret memory";
    return;
  }
  ASSERT_NE(found, 0U) << "the search found no state in the fallback";
  const auto holder =
      std::find_if(areas.begin(), areas.end(), [found](const memory_area& a) {
        return found >= a.start && found < a.end;
      });
  ASSERT_NE(holder, areas.end());
  if (PASSMINT_SANITIZED != 0) {
    return;  // the sanitizers' runtime makes mlock do nothing
  }
  EXPECT_EQ(holder->locked_kib * 1024,
            static_cast<long>(holder->end - holder->start))
      << "the generator's pages are not locked";
}

// 4 KiB holds the generator's page alone, which the dialogue's output
// shares; 20 KiB that page and not the whole stack window as well.
constexpr rlim_t kib = 1024;
INSTANTIATE_TEST_SUITE_P(
    Placed, GeneratorState,
    testing::Values(placement_case{"in_secret_memory", false, 0},
                    placement_case{"secret_memory_refused", true, 0},
                    placement_case{"locked_memory_4_kib", false, 4 * kib},
                    placement_case{"locked_memory_4_kib_secret_memory_refused",
                                   true, 4 * kib},
                    placement_case{"locked_memory_20_kib_secret_memory_refused",
                                   true, 20 * kib}),
    [](const testing::TestParamInfo<placement_case>& row) {
      return std::string(row.param.name);
    });

// The state letter of /proc/PID/stat: 'S' while it sleeps (in a write to
// a full pipe, here), 'R' while it runs.
char process_state(pid_t pid) {
  std::ifstream in(proc_file(pid, "stat"));
  std::string stat;
  std::getline(in, stat);
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size()
             ? '?'
             : stat[name_end + 2];
}

// Waits until `child` sleeps in a write to its output pipe, full with the
// `queued` bytes it holds; false after a minute.
bool wait_for_full_pipe(const child_process& child, int& queued) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  queued = 0;
  for (int before = -1;
       queued == 0 || queued != before || process_state(child.pid) != 'S';) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    before = queued;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ioctl(child.output, FIONREAD, &queued) != 0) {
      return false;
    }
  }
  return true;
}

struct stream_case {
  const char* name;
  bool secret_memory_refused;  // memfd_secret fails (ENOSYS)
  std::vector<std::string> arguments = {"-n", "100000", "16"};  // of 16
};

class StreamedPasswords : public testing::TestWithParam<stream_case> {};

// A stream fills its output buffer with passwords before it writes them
// out. With the reader behind and the pipe full, a whole buffer of them
// waits there: a descriptor to the program's memory opened at start finds
// none of them while secret memory holds the buffer, and finds them in the
// locked fallback where secret memory is refused (which proves the search).
TEST_P(StreamedPasswords, AreOutOfReachOfDescriptorsOpenedAtStart) {
  if (skipped_here()) {
    GTEST_SKIP() << "the program runs under a launcher or Wine";
  }
  const stream_case& c = GetParam();
  if (!c.secret_memory_refused && !kernel_has_secret_memory()) {
    GTEST_SKIP() << "this kernel has no memfd_secret";
  }
  constexpr std::size_t line_size = 17;  // 16 characters and a line end
  const shared_folder folder;
  launch_options options = run_from(folder, false);
  options.arguments = c.arguments;
  opened_at_start program(options, c.secret_memory_refused);
  ASSERT_TRUE(program.let_go) << "cannot open its memory in the window";
  child_process& child = program.child;
  const held_descriptor& memory = program.memory;
  const held_descriptor& smaps = program.smaps;

  // Buffers are written out as passwords fill them, whole passwords only;
  // once the pipe takes no more, the program sleeps in a write, and what
  // follows the bytes in the pipe waits in its buffer, at least the next
  // half buffer of it whatever part of that write the pipe took.
  int queued = 0;
  ASSERT_TRUE(wait_for_full_pipe(child, queued)) << "never waited";
  const std::vector<memory_area> areas = writable_memory(smaps.fd, memory.fd);
  const auto waiting_from = static_cast<std::size_t>(queued);
  const std::size_t waiting_to = waiting_from + console_buffer_size / 2;
  std::string output;
  std::array<char, 4096> block{};
  while (output.size() < waiting_to) {
    const ssize_t got = read(child.output, block.data(), block.size());
    ASSERT_GT(got, 0);
    output.append(block.data(), static_cast<std::size_t>(got));
  }
  finish(child);

  // The first, a middle and the last password wholly in that half buffer.
  const std::size_t first = (waiting_from + line_size - 1) / line_size;
  const std::size_t last = waiting_to / line_size - 1;
  for (const std::size_t line : {first, (first + last) / 2, last}) {
    const std::string password = output.substr(line * line_size, 16);
    const bool found = std::any_of(
        areas.begin(), areas.end(), [&password](const memory_area& area) {
          return area.bytes.find(password) != std::string::npos;
        });
    EXPECT_EQ(found, c.secret_memory_refused) << password;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Waiting, StreamedPasswords,
    testing::Values(stream_case{"in_secret_memory", false},
                    stream_case{"secret_memory_refused", true},
                    stream_case{"fitted_to_rules",
                                false,
                                {"--no-symbols", "-n", "100000", "16"}}),
    [](const testing::TestParamInfo<stream_case>& row) {
      return std::string(row.param.name);
    });

struct footprint_case {
  const char* name;
  std::vector<std::string> arguments;  // none: the dialogue
  long secret_kib;                     // the secret memory the run places
};

class Footprint : public testing::TestWithParam<footprint_case> {};

// A run places and locks only what it uses: the dialogue one page of secret
// memory, the generator's, which its output shares, and a stream a buffer
// of its own besides, no larger than its lines fill; locked besides that,
// only the stack window (at most five pages, as it falls on them), where
// passwords fitted to rules keep what their draws change: not the rules'
// drawer, more than half a megabyte of what is no secret.
TEST_P(Footprint, PlacesAndLocksOnlyWhatTheRunUses) {
  if (skipped_here()) {
    GTEST_SKIP() << "the program runs under a launcher or Wine";
  }
  if (!kernel_has_secret_memory()) {
    GTEST_SKIP() << "this kernel has no memfd_secret";
  }
  const footprint_case& c = GetParam();
  const shared_folder folder;
  launch_options options = run_from(folder, false);
  options.arguments = c.arguments;
  opened_at_start program(options, false);
  ASSERT_TRUE(program.let_go) << "cannot open its memory in the window";
  child_process& child = program.child;
  if (c.arguments.empty()) {
    std::string output;
    ASSERT_TRUE(write_all(child.input, "12\n"));
    ASSERT_TRUE(read_until(child.output, output, repeat_question)) << output;
  } else {
    int queued = 0;
    ASSERT_TRUE(wait_for_full_pipe(child, queued)) << "never waited";
  }
  const std::vector<memory_area> areas =
      writable_memory(program.smaps.fd, program.memory.fd);
  finish(child);

  long secret_kib = 0;
  long locked_kib = 0;
  for (const memory_area& area : areas) {
    if (area.name.starts_with("/secretmem")) {
      secret_kib += static_cast<long>(area.end - area.start) / 1024;
    }
    locked_kib += area.locked_kib;
  }
  EXPECT_EQ(secret_kib, c.secret_kib);
  if (PASSMINT_SANITIZED == 0) {  // the sanitizers' mlock does nothing
    constexpr long stack_window_kib = 20;
    EXPECT_LE(locked_kib, c.secret_kib + stack_window_kib);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Footprint,
    testing::Values(footprint_case{"dialogue", {}, 4},
                    footprint_case{"stream", {"-n", "100000", "16"}, 36},
                    footprint_case{"stream_fitted_to_rules",
                                   {"--rules=allowed: ascii-printable", "-n",
                                    "100000", "16"},
                                   36}),
    [](const testing::TestParamInfo<footprint_case>& row) {
      return std::string(row.param.name);
    });

}  // namespace
}  // namespace passmint::e2e
