// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_PROCESS_HARNESS_H_
#define PASSMINT_TESTS_PROCESS_HARNESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Runs the built passmint program as a child process and talks to it through
// pipes or a pseudo-terminal, the way a user or a shell script would.
//
// Three environment variables change what is started and what it writes:
// - PASSMINT_E2E_PROGRAM: the program to run instead of the one built
//   alongside the tests;
// - PASSMINT_E2E_LAUNCHER: a program path and its arguments, separated by
//   white space, that is started instead, with the program's path and
//   arguments appended. tests/CMakeLists.txt uses it to run the whole suite
//   under valgrind's memcheck (test e2e_under_memcheck). memcheck writes any
//   memory error or leak it finds to the program's standard error and then
//   exits with 86 (a run killed by a signal keeps that ending), so a failure
//   showing "exited with 86" is memcheck's finding, not the program's own
//   status; its own notes on standard error are left out of what the tests
//   see (read_errors_to_end). The child's pid is then valgrind's, which
//   runs the program in that same process: /proc's count of bytes read
//   grows by the program's reads (valgrind reads its own files before the
//   program starts and, with --fair-sched=yes, nothing while it runs).
// - PASSMINT_E2E_LINE_END=crlf: the program ends its lines with CR LF (the
//   Windows build, run under Wine). run_program() then turns each CR LF of
//   standard output and standard error into LF, so that the expectations
//   stay the same, and marks any LF without its CR as "<LF without CR>".
namespace passmint::e2e {

// A system call that fails, or returns 0 when `error` is 0, without being
// made: a seccomp filter installed just before the program starts. With
// `only_fd` set, only calls whose first argument is that descriptor fail.
struct injected_fault {
  long system_call = -1;
  int error = 0;
  int only_fd = -1;
};

// A resource limit (setrlimit) the program starts under.
struct resource_limit {
  int resource = -1;
  rlim_t value = 0;
};

// Whether the test traces the program (ptrace) from its first instruction,
// before the C library starts and long before main: as a debugger that
// attached before the program closed itself would.
enum class tracing : std::uint8_t {
  none,
  from_start,       // traced, and running on under the trace
  stopped_at_exec,  // stopped there: the test lets it go (PTRACE_DETACH)
};

struct launch_options {
  std::vector<std::string> arguments;
  const char* input_file = nullptr;   // standard input from here, not a pipe
  int input_flags = 0;                // open(2) flags for input_file
  const char* output_file = nullptr;  // standard output to here, not a pipe
  // Standard error to here, not a pipe; run_program reads it once the
  // program has ended. (A process that Wine starts keeps its parent's
  // standard error, whatever it is given on the Windows side.)
  const char* errors_file = nullptr;
  bool input_closed = false;        // start with no standard input at all
  bool output_closed = false;       // start with no standard output at all
  bool output_reader_gone = false;  // output to a pipe nobody reads
  std::optional<injected_fault> fault;
  std::optional<resource_limit> limit;
  int input_descriptor = -1;  // standard input from this descriptor
  const char* working_directory = nullptr;  // where it runs, if not here
  const char* program = nullptr;  // a copy of the program to run instead
  bool as_nobody = false;  // run as the user nobody, when started by root
  // Changes to the environment the program starts with: "NAME=VALUE" sets a
  // variable, "NAME" removes it.
  std::vector<std::string> environment;
  // Another program and its arguments, run instead of passmint and without
  // the launcher (a reader of the clipboard, say); the settings above apply.
  std::vector<std::string> command;
  bool output_reset = false;  // output to a TCP connection its reader reset
  bool pipe_signal_blocked = false;  // SIGPIPE blocked, as a parent may leave
                                     // it (signal masks pass through exec)
  tracing trace = tracing::none;
  // A folder laid over /tmp for the program alone, in a mount namespace of
  // its own (root only); the program is run from a descriptor opened
  // before, so that it may itself lie under /tmp.
  const char* tmp_folder = nullptr;
  // Files laid over others for the program alone, in that namespace (root
  // only): each the file to lay, then the one it covers.
  std::vector<std::pair<std::string, std::string>> laid_files;
};

// The user and group nobody that as_nobody runs the program as.
inline constexpr uid_t nobody = 65534;

// A started program. The descriptors are this side's ends; -1 when absent.
// A child still running when the value goes away is killed and reaped, so a
// failed assertion never leaves a process behind.
struct child_process {
  pid_t pid = -1;
  int input = -1;   // writes reach the program's standard input
  int output = -1;  // its standard output (the terminal's master side)
  int errors = -1;  // its standard error

  child_process() = default;
  child_process(child_process&& other) noexcept;
  child_process& operator=(child_process&&) = delete;
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  ~child_process();
};

// Both ends of a TCP connection on the loopback interface.
struct loopback_connection {
  int program_side = -1;
  int test_side = -1;

  loopback_connection();
  loopback_connection(const loopback_connection&) = delete;
  loopback_connection& operator=(const loopback_connection&) = delete;
  ~loopback_connection();

  // Closes the test's side with a reset: the program's next read fails
  // with ECONNRESET, and the ones after it find the end of input.
  void reset();
};

// The program under test: the one built alongside the tests, or
// PASSMINT_E2E_PROGRAM.
const std::string& program_under_test();

// Starts passmint with pipes, or the files named, as its standard streams.
child_process start_program(const launch_options& options);

// Starts passmint on a new pseudo-terminal with the kernel's default
// settings (canonical input, echo, Ctrl-C raising SIGINT, LF written as
// CR LF); `input` and `output` are both the master side. With
// `ignore_hangups`, the program starts with SIGHUP ignored, as under nohup.
child_process start_in_terminal(bool ignore_hangups = false);

// Whether PASSMINT_E2E_LAUNCHER names a launcher. Tests of the program's
// own memory use or of huge volumes skip then: a launcher such as valgrind
// brings its own memory and is many times slower.
bool has_launcher();

// Whether the program under test is the Windows build (PASSMINT_E2E_LINE_END
// is crlf), run by Wine: it has no signals, and Linux's faults do not reach
// it the same way.
bool runs_windows_program();

// Skips the running test when the program under test is the Windows build,
// for what only Linux has: a pseudo-terminal, /proc, seccomp, resource
// limits, signals. (The Windows build's own faults and console are tested
// under Wine by tests/windows_*_test.sh.)
#define PASSMINT_SKIP_FOR_WINDOWS_PROGRAM(what)   \
  if (!::passmint::e2e::runs_windows_program()) { \
  } else                                          \
    GTEST_SKIP() << "Linux only: " << (what)

// Writes all of `text`; false once the reader has gone.
bool write_all(int fd, std::string_view text);

// Reads into `transcript` until it ends with `expected`. False when the
// output ends first or nothing fitting arrives for a long while.
bool read_until(int fd, std::string& transcript, std::string_view expected);

// Reads into `transcript` until the output ends; false if it never does.
bool read_to_end(int fd, std::string& transcript);

// Takes out of `text`, what the program wrote on its standard error or a
// terminal, the notes a launcher writes there about itself (valgrind's
// "--PID-- ..." lines, such as its warning about a system call it does not
// know). What memcheck finds ("==PID== ...") stays.
void drop_launcher_notes(std::string& text);

// Reads the child's standard error into `errors` until it ends, less the
// notes a launcher writes there about itself.
bool read_errors_to_end(const child_process& child, std::string& errors);

// Closes this side's descriptors and reaps the child; a child that does
// not end within a long while is killed. Returns the wait status.
int finish(child_process& child);

struct run_result {
  std::string output;
  std::string errors;
  int status = 0;  // wait status
};

// Runs passmint to its end with `input` written to it through a pipe by a
// separate thread, so that neither side can stall the other.
run_result run_program(std::string_view input,
                       const launch_options& options = {});

// Waits until the process has read `total` bytes since it started.
bool wait_until_read(pid_t pid, long long total);

// Waits until the process has written `total` bytes since it started.
bool wait_until_written(pid_t pid, long long total);

// Bytes the process has read so far, or -1 if unknown.
long long bytes_read(pid_t pid);

// The process's peak resident set in KiB, or -1 if unknown. Taken from
// /proc rather than wait4's ru_maxrss: the latter also counts the test's own
// memory at fork time, which the kernel carries across exec.
long peak_resident_kib(pid_t pid);

// Makes this process the one that adopts the orphans among its
// descendants (PR_SET_CHILD_SUBREAPER), such as the process passmint
// --copy leaves behind, so that a test can wait for their end and see how
// they ended.
void adopt_orphans();

// The adopted processes whose command line holds `argument`.
std::vector<pid_t> adopted_processes(std::string_view argument);

// Whether an adopted process is still running (not ended, not a zombie).
bool still_running(pid_t pid);

// Waits for an adopted process to end, killing it when it does not end
// within a long while, and returns its wait status.
int wait_for_adopted(pid_t pid);

// Kills and reaps every process this one adopted or started and did not
// reap (programs that a test left serving the clipboard).
void reap_leftovers();

// "exited with N" or "killed by signal N", for readable expectations.
std::string describe_status(int status);

// What describe_status gives for an exit with `code`, and for an end by
// `signal_number`.
std::string exited_with(int code);
std::string killed_by(int signal_number);

}  // namespace passmint::e2e

#endif  // PASSMINT_TESTS_PROCESS_HARNESS_H_
