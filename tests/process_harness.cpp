// SPDX-License-Identifier: ISC
#include "process_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace passmint::e2e {
namespace {

using std::chrono::steady_clock;

// How long to wait for output or for the child to end before giving up. The
// tests never measure time; this only keeps a hung program from hanging the
// test, and is generous because the machines are shared and sanitized
// builds are slow.
constexpr auto patience = std::chrono::seconds(60);
constexpr auto poll_pause = std::chrono::microseconds(50);
constexpr int exec_failed_status = 127;
constexpr std::size_t read_block_size = 65536;

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::system_error(errno, std::generic_category(), what);
  }
}

// A child that stops reading must turn the test's writes into errors rather
// than kill the test.
void ignore_broken_pipes() {
  static const bool ignored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }();
  check(ignored, "ignoring SIGPIPE");
}

// The words of an environment variable, split at white space; none when it
// is unset.
std::vector<std::string> environment_words(const char* name) {
  std::vector<std::string> words;
  const char* value = std::getenv(name);
  std::istringstream in(value != nullptr ? value : "");
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The command that starts the program: the launcher's words, if any, then
// the program's path, read once.
const std::vector<std::string>& program_command() {
  static const std::vector<std::string> command = [] {
    std::vector<std::string> words = environment_words("PASSMINT_E2E_LAUNCHER");
    const char* program = std::getenv("PASSMINT_E2E_PROGRAM");
    words.emplace_back(
        program != nullptr && *program != '\0' ? program : PASSMINT_PROGRAM);
    return words;
  }();
  return command;
}

}  // namespace

const std::string& program_under_test() { return program_command().back(); }

namespace {

// The program's argument vector; `words` must outlive the result.
std::vector<char*> argument_vector(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A seccomp filter that makes `fault.system_call` return -fault.error (0
// when error is 0) without running it, and lets every other call through.
// Calls of another architecture's numbering pass untouched.
std::vector<sock_filter> fault_filter(const injected_fault& fault) {
  constexpr auto arch_offset =
      static_cast<std::uint32_t>(offsetof(seccomp_data, arch));
  constexpr auto number_offset =
      static_cast<std::uint32_t>(offsetof(seccomp_data, nr));
  constexpr auto first_argument_offset =
      static_cast<std::uint32_t>(offsetof(seccomp_data, args));
  const auto fail =
      SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) &
                           static_cast<std::uint32_t>(SECCOMP_RET_DATA));
  const auto call = static_cast<std::uint32_t>(fault.system_call);
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arch_offset),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, number_offset),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  if (fault.only_fd >= 0) {
    // The low 32 bits of the first argument (little-endian).
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, first_argument_offset));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                              static_cast<std::uint32_t>(fault.only_fd), 1, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, fail));
  return filter;
}

// The environment of a program started with `changes` (launch_options::
// environment); `words` must outlive the result.
std::vector<char*> environment_with(const std::vector<std::string>& changes,
                                    std::vector<std::string>& words) {
  const auto name_of = [](std::string_view entry) {
    return entry.substr(0, entry.find('='));
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    words.emplace_back(*entry);
  }
  // Applied in order: a later change of a name wins.
  for (const std::string& change : changes) {
    std::erase_if(words, [&](const std::string& word) {
      return name_of(word) == name_of(change);
    });
    if (change.find('=') != std::string::npos) {
      words.push_back(change);
    }
  }
  return argument_vector(words);
}

// What the child sets up for itself between fork and exec.
struct child_setup {
  std::vector<sock_filter> filter;  // empty: no fault
  std::optional<resource_limit> limit;
  bool ignore_hangups = false;
  const char* working_directory = nullptr;
  bool as_nobody = false;
  bool pipe_signal_blocked = false;
  bool traced = false;
  char* const* environment = environ;
  const char* tmp_folder = nullptr;
  std::vector<std::pair<const char*, const char*>> laid_files;
  int program = -1;  // in a namespace or as_nobody: the program, O_PATH
};

// Runs in the child between fork and exec, so only async-signal-safe calls.
// The program gets default signal handling whatever the test runner
// inherited: a shell running it in the background ignores SIGINT, and this
// process ignores SIGPIPE.
[[noreturn]] void exec_program(char* const* argv, child_setup& setup) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGINT, &default_action, nullptr);
  sigaction(SIGPIPE, &default_action, nullptr);
  if (setup.ignore_hangups) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, nullptr);
  }
  sigset_t mask;
  sigemptyset(&mask);
  if (setup.pipe_signal_blocked) {
    sigaddset(&mask, SIGPIPE);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (setup.limit) {
    const rlimit limit{setup.limit->value, setup.limit->value};
    if (setrlimit(setup.limit->resource, &limit) != 0) {
      _exit(exec_failed_status);
    }
  }
  if (setup.working_directory != nullptr &&
      chdir(setup.working_directory) != 0) {
    _exit(exec_failed_status);
  }
  if ((setup.tmp_folder != nullptr || !setup.laid_files.empty()) &&
      (unshare(CLONE_NEWNS) != 0 ||
       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
    _exit(exec_failed_status);
  }
  if (setup.tmp_folder != nullptr &&
      mount(setup.tmp_folder, "/tmp", nullptr, MS_BIND, nullptr) != 0) {
    _exit(exec_failed_status);
  }
  for (const auto& [file, covered] : setup.laid_files) {
    if (mount(file, covered, nullptr, MS_BIND, nullptr) != 0) {
      _exit(exec_failed_status);
    }
  }
  if (setup.as_nobody && getuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
       setuid(nobody) != 0)) {
    _exit(exec_failed_status);
  }
  if (!setup.filter.empty()) {
    const sock_fprog program{static_cast<unsigned short>(setup.filter.size()),
                             setup.filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(exec_failed_status);
    }
  }
  // The exec then stops the program with SIGTRAP, before its first
  // instruction.
  if (setup.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    _exit(exec_failed_status);
  }
  if (setup.program >= 0) {
    syscall(SYS_execveat, setup.program, "", argv, setup.environment,
            AT_EMPTY_PATH);
  } else {
    execve(argv[0], argv, setup.environment);
  }
  _exit(exec_failed_status);
}

void close_if_open(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

void close_all(child_process& child) {
  if (child.input == child.output) {
    child.input = -1;
  }
  close_if_open(child.input);
  close_if_open(child.output);
  close_if_open(child.errors);
}

enum class read_outcome { data, ended, timed_out };

// Appends what `fd` has next. A terminal's master side reports EIO once the
// program's side is closed everywhere: that is its end of output.
read_outcome read_some(int fd, std::string& into,
                       steady_clock::time_point deadline) {
  std::array<char, read_block_size> block;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - steady_clock::now());
    if (left.count() <= 0) {
      return read_outcome::timed_out;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) {
      return read_outcome::ended;
    }
    if (polled <= 0) {
      continue;
    }
    const ssize_t received = read(fd, block.data(), block.size());
    if (received > 0) {
      into.append(block.data(), static_cast<std::size_t>(received));
      return read_outcome::data;
    }
    if (received < 0 && errno == EINTR) {
      continue;
    }
    return read_outcome::ended;
  }
}

long long proc_number(pid_t pid, const char* file, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) {
      return std::stoll(line.substr(key.size()));
    }
  }
  return -1;
}

// With PASSMINT_E2E_LINE_END=crlf, each CR LF of `text` becomes LF, and a
// LF without CR is marked so that a comparison shows it.
void expect_line_ends(std::string& text) {
  if (!runs_windows_program()) {
    return;
  }
  constexpr std::string_view bare_line_feed = "<LF without CR>\n";
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      plain += bare_line_feed;
      continue;
    }
    plain += text[i];
  }
  text = std::move(plain);
}

}  // namespace

bool runs_windows_program() {
  static const bool crlf = [] {
    const char* value = std::getenv("PASSMINT_E2E_LINE_END");
    return value != nullptr && std::string_view(value) == "crlf";
  }();
  return crlf;
}

child_process::child_process(child_process&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      input(std::exchange(other.input, -1)),
      output(std::exchange(other.output, -1)),
      errors(std::exchange(other.errors, -1)) {}

child_process::~child_process() {
  close_all(*this);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

loopback_connection::loopback_connection() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(listener >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  check(bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address),
                        &size) == 0,
        "listening on the loopback interface");
  test_side = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(
      test_side >= 0 &&
          connect(test_side, reinterpret_cast<sockaddr*>(&address), size) == 0,
      "connecting on the loopback interface");
  program_side = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  check(program_side >= 0, "accept");
  close(listener);
}

loopback_connection::~loopback_connection() {
  close_if_open(program_side);
  close_if_open(test_side);
}

void loopback_connection::reset() {
  const linger abort_on_close{1, 0};
  setsockopt(test_side, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
  close_if_open(test_side);
}

child_process start_program(const launch_options& options) {
  ignore_broken_pipes();
  std::vector<std::string> words = program_command();
  if (options.program != nullptr) {
    words.back() = options.program;
  }
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  if (!options.command.empty()) {
    words = options.command;
  }
  const std::vector<char*> argv = argument_vector(words);
  std::vector<std::string> variables;
  const std::vector<char*> environment =
      environment_with(options.environment, variables);

  // Every descriptor is close-on-exec, so that the program holds only its
  // three standard streams; a stray copy of the input pipe's write end
  // would keep it from ever seeing end of input.
  child_process child;
  child_setup setup;
  if (options.fault) {
    setup.filter = fault_filter(*options.fault);
  }
  setup.limit = options.limit;
  setup.working_directory = options.working_directory;
  setup.as_nobody = options.as_nobody;
  setup.pipe_signal_blocked = options.pipe_signal_blocked;
  setup.traced = options.trace != tracing::none;
  setup.environment = environment.data();
  setup.tmp_folder = options.tmp_folder;
  for (const auto& [file, covered] : options.laid_files) {
    setup.laid_files.emplace_back(file.c_str(), covered.c_str());
  }
  // The program is opened here and started by its descriptor where its
  // path may be out of the child's reach: under a /tmp laid over by
  // another, or, for the user nobody, in a checkout closed to others
  // (mktemp -d makes its folders 0700).
  if (options.tmp_folder != nullptr || !options.laid_files.empty() ||
      options.as_nobody) {
    setup.program = open(argv[0], O_PATH | O_CLOEXEC);
    check(setup.program >= 0, argv[0]);
  }
  std::array<int, 2> ends{};
  int program_input = -1;
  if (options.input_closed) {
    // No standard input at all.
  } else if (options.input_descriptor >= 0) {
    program_input = fcntl(options.input_descriptor, F_DUPFD_CLOEXEC, 0);
    check(program_input >= 0, "fcntl");
  } else if (options.input_file != nullptr) {
    program_input = open(options.input_file, options.input_flags | O_CLOEXEC);
    check(program_input >= 0, options.input_file);
  } else {
    check(pipe2(ends.data(), O_CLOEXEC) == 0, "pipe");
    program_input = ends[0];
    child.input = ends[1];
  }
  int program_output = -1;
  if (options.output_closed) {
    // No standard output at all.
  } else if (options.output_reset) {
    // The reset reaches the program's side before the program starts.
    loopback_connection connection;
    connection.reset();
    program_output = std::exchange(connection.program_side, -1);
  } else if (options.output_file != nullptr) {
    program_output = open(options.output_file, O_WRONLY | O_CLOEXEC);
    check(program_output >= 0, options.output_file);
  } else {
    check(pipe2(ends.data(), O_CLOEXEC) == 0, "pipe");
    child.output = ends[0];
    program_output = ends[1];
  }
  int program_errors = -1;
  if (options.errors_file != nullptr) {
    program_errors = open(options.errors_file,
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(program_errors >= 0, options.errors_file);
  } else {
    check(pipe2(ends.data(), O_CLOEXEC) == 0, "pipe");
    child.errors = ends[0];
    program_errors = ends[1];
  }

  child.pid = fork();
  check(child.pid >= 0, "fork");
  if (child.pid == 0) {
    for (const auto& [from, to] : {std::pair{program_input, STDIN_FILENO},
                                   std::pair{program_output, STDOUT_FILENO},
                                   std::pair{program_errors, STDERR_FILENO}}) {
      if (from >= 0) {
        dup2(from, to);
      } else {
        close(to);
      }
    }
    exec_program(argv.data(), setup);
  }
  for (const int fd :
       {program_input, program_output, program_errors, setup.program}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  if (options.output_reader_gone) {
    close_if_open(child.output);
  }
  if (options.trace != tracing::none) {
    int status = 0;
    check(waitpid(child.pid, &status, 0) == child.pid && WIFSTOPPED(status) &&
              WSTOPSIG(status) == SIGTRAP,
          "stopping the program at its exec");
    // Should the test die, the program dies with it rather than stay stopped.
    check(ptrace(PTRACE_SETOPTIONS, child.pid, nullptr, PTRACE_O_EXITKILL) == 0,
          "ptrace");
    if (options.trace == tracing::from_start) {
      check(ptrace(PTRACE_CONT, child.pid, nullptr, 0) == 0, "ptrace");
    }
  }
  return child;
}

child_process start_in_terminal(bool ignore_hangups) {
  ignore_broken_pipes();
  std::vector<std::string> words = program_command();
  const std::vector<char*> argv = argument_vector(words);
  child_setup setup;
  setup.ignore_hangups = ignore_hangups;
  child_process child;
  int master = -1;
  child.pid = forkpty(&master, nullptr, nullptr, nullptr);
  check(child.pid >= 0, "forkpty");
  if (child.pid == 0) {
    exec_program(argv.data(), setup);
  }
  check(fcntl(master, F_SETFD, FD_CLOEXEC) == 0, "fcntl");
  child.input = master;
  child.output = master;
  return child;
}

bool has_launcher() { return program_command().size() > 1; }

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool read_until(int fd, std::string& transcript, std::string_view expected) {
  const auto deadline = steady_clock::now() + patience;
  while (!transcript.ends_with(expected)) {
    if (read_some(fd, transcript, deadline) != read_outcome::data) {
      return false;
    }
  }
  return true;
}

bool read_to_end(int fd, std::string& transcript) {
  const auto deadline = steady_clock::now() + patience;
  read_outcome outcome = read_outcome::data;
  while (outcome == read_outcome::data) {
    outcome = read_some(fd, transcript, deadline);
  }
  return outcome == read_outcome::ended;
}

void drop_launcher_notes(std::string& text) {
  if (!has_launcher()) {
    return;
  }
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    const std::size_t digits = line.find_first_not_of("0123456789", 2);
    const bool note = line.starts_with("--") && digits > 2 &&
                      digits != std::string_view::npos &&
                      line.substr(digits).starts_with("-- ");
    if (!note) {
      kept.append(line);
    }
    start = end;
  }
  text = std::move(kept);
}

bool read_errors_to_end(const child_process& child, std::string& errors) {
  const bool ended = read_to_end(child.errors, errors);
  drop_launcher_notes(errors);
  return ended;
}

int finish(child_process& child) {
  close_all(child);
  const auto deadline = steady_clock::now() + patience;
  int status = 0;
  for (;;) {
    const pid_t reaped = waitpid(child.pid, &status, WNOHANG);
    check(reaped >= 0 || errno == EINTR, "waitpid");
    if (reaped == child.pid && WIFSTOPPED(status)) {
      // Only a traced program stops here: at a signal, which it gets.
      ptrace(PTRACE_CONT, child.pid, nullptr, WSTOPSIG(status));
      continue;
    }
    if (reaped == child.pid) {
      break;
    }
    if (steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      check(waitpid(child.pid, &status, 0) == child.pid, "waitpid");
      break;
    }
    std::this_thread::sleep_for(poll_pause);
  }
  child.pid = -1;
  return status;
}

namespace {

run_result run_once(std::string_view input, const launch_options& options) {
  child_process child = start_program(options);
  run_result result;
  {
    // The writer owns the input's write end and closes it when done, so the
    // program then sees end of input.
    std::jthread writer(
        [fd = std::exchange(child.input, -1), text = std::string(input)] {
          if (fd >= 0) {
            write_all(fd, text);
            close(fd);
          }
        });
    // Standard output and standard error are read together, so that
    // neither pipe can fill up and stall the program.
    const auto deadline = steady_clock::now() + patience;
    // Absent streams (a closed or redirected output) are negative
    // descriptors, which poll skips.
    std::array<pollfd, 2> streams{pollfd{child.output, POLLIN, 0},
                                  pollfd{child.errors, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.output, &result.errors};
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline - steady_clock::now());
      if (left.count() <= 0 || (poll(streams.data(), streams.size(),
                                     static_cast<int>(left.count())) < 0 &&
                                errno != EINTR)) {
        break;
      }
      for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].fd >= 0 && streams[i].revents != 0 &&
            read_some(streams[i].fd, *sinks[i], deadline) !=
                read_outcome::data) {
          streams[i].fd = -1;  // poll skips negative descriptors
        }
      }
    }
    // A program that never ends is killed here, which also ends the writer.
    result.status = finish(child);
  }
  if (options.errors_file != nullptr) {
    std::ifstream written(options.errors_file, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(written),
                         std::istreambuf_iterator<char>());
  }
  expect_line_ends(result.output);
  expect_line_ends(result.errors);
  drop_launcher_notes(result.errors);
  return result;
}

}  // namespace

run_result run_program(std::string_view input, const launch_options& options) {
  run_result result = run_once(input, options);
  // passmint says why whenever it ends with status 1; Wine, now and then,
  // ends a program at its start with status 1 and nothing said (as
  // tests/user_text_test.sh finds too). Such a run is made again, once,
  // and said so, so that it shows in the log.
  if (runs_windows_program() && WIFEXITED(result.status) &&
      WEXITSTATUS(result.status) == 1 && result.output.empty() &&
      result.errors.empty()) {
    std::fprintf(
        stderr, "ran again: the launcher ended a run silently with status 1\n");
    result = run_once(input, options);
  }
  return result;
}

bool wait_until_read(pid_t pid, long long total) {
  const auto deadline = steady_clock::now() + patience;
  while (bytes_read(pid) < total) {
    if (steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(poll_pause);
  }
  return true;
}

long long bytes_read(pid_t pid) { return proc_number(pid, "io", "rchar:"); }

bool wait_until_written(pid_t pid, long long total) {
  const auto deadline = steady_clock::now() + patience;
  while (proc_number(pid, "io", "wchar:") < total) {
    if (steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(poll_pause);
  }
  return true;
}

long peak_resident_kib(pid_t pid) {
  return static_cast<long>(proc_number(pid, "status", "VmHWM:"));
}

void adopt_orphans() {
  check(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0,
        "becoming a child subreaper");
}

std::vector<pid_t> adopted_processes(std::string_view argument) {
  std::vector<pid_t> found;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    // The parent is the fourth field of stat, after the name in brackets.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string state;
    std::string ppid;
    fields >> state >> ppid;
    // Only then the command line: another process may end while it is
    // read, and the read throws, where a child of this one stays until
    // reaped.
    if (ppid != parent) {
      continue;
    }
    std::ifstream command_line(entry.path() / "cmdline");
    const std::string words((std::istreambuf_iterator<char>(command_line)),
                            std::istreambuf_iterator<char>());
    if (words.find(argument) != std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

bool still_running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

int wait_for_adopted(pid_t pid) {
  child_process adopted;
  adopted.pid = pid;
  return finish(adopted);
}

void reap_leftovers() {
  std::vector<pid_t> children = adopted_processes("");
  for (const pid_t pid : children) {
    kill(pid, SIGKILL);
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  for (const pid_t pid : children) {
    waitpid(pid, nullptr, 0);
  }
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) {
    return "exited with " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "ended oddly: " + std::to_string(status);
}

std::string exited_with(int code) {
  return "exited with " + std::to_string(code);
}

std::string killed_by(int signal_number) {
  return "killed by signal " + std::to_string(signal_number);
}

}  // namespace passmint::e2e
