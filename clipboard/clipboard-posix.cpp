// SPDX-License-Identifier: ISC
// The clipboard on X11, natively through libxcb (x11.cpp), and on
// Wayland, through wl-copy and wl-paste (wayland.cpp). Either way the work
// is done by a detached passmint process, the clearer, started afresh from
// /proc/self/exe so that it holds nothing of its parent's memory: not the
// generator, not other passwords. It then waits for the deadline in a
// session and process group of its own, its standard streams on
// /dev/null, its memory locked and, like every passmint process, closed
// to core dumps and debuggers.
//
// The protocol, over two pipes: the clearer closes itself, checks that no
// process traces it and only then says it is ready; the parent writes the
// password only after that word, and closes the pipe; the clearer says
// whether the clipboard holds it. Each word is a clearer_word. The parent
// waits parent_patience_ms for each; the clearer answers within
// answer_budget_s of its start, or an alarm ends it with a word of its
// own, and it ends at the latest clear_grace_s past the deadline. When the
// parent gives up on it, it ends the clearer's whole process group.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "clipboard/clearer.h"
#include "system/secret_memory.h"

namespace passmint {
namespace {

// A word of the clearer to its parent: a problem, none for "ready" and
// for "the clipboard holds it", then the system's error.
struct clearer_word {
  std::uint32_t problem = 0;
  std::uint32_t reserved = 0;
  std::uint64_t error = 0;
};

constexpr int helper_input = 0;   // the password, from the parent
constexpr int helper_output = 1;  // the words, to the parent
constexpr int parent_patience_ms = 10000;
constexpr unsigned answer_budget_s = 8;
constexpr unsigned clear_grace_s = 5;
static_assert(clear_patience_ms < clear_grace_s * 1000);
constexpr int milliseconds_per_second = 1000;
constexpr long nanoseconds_per_millisecond = 1000000;
constexpr long nanoseconds_per_second = 1000000000;
constexpr std::string_view starter_word = "wl-copy";

// Whether the clearer has given its answer; read by the alarm.
volatile sig_atomic_t answered = 0;

bool write_word(clipboard_status status) {
  clearer_word word;
  word.problem = static_cast<std::uint32_t>(status.problem);
  word.error = status.error;
  system_error ignored = 0;
  return write_output(helper_output, reinterpret_cast<const char*>(&word),
                      sizeof word, ignored);
}

// Ends a clearer that a server, a program or the library kept waiting
// past its budget, with a word to the parent if it has had none yet. Only
// async-signal-safe calls. What the clearer held goes with it: an X11
// selection is dropped by the server, wl-copy dies with its parent.
void end_at_alarm(int /*signal*/) {
  if (answered == 0) {
    constexpr clearer_word late{
        static_cast<std::uint32_t>(clipboard_problem::timed_out), 0, 0};
    [[maybe_unused]] const ssize_t written =
        write(helper_output, &late, sizeof late);
  }
  _exit(exit_failure);
}

void arm_alarm(unsigned seconds) {
  struct sigaction ending {};
  ending.sa_handler = end_at_alarm;
  sigemptyset(&ending.sa_mask);
  sigaction(SIGALRM, &ending, nullptr);
  alarm(seconds);
}

// Standard input and output then lead to /dev/null, so that a caller that
// reads passmint's output to its end (`$(passmint --copy 16)`) is not kept
// waiting, and a parent that has gone is not written to again.
void release_pipes() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, helper_input);
    dup2(null, helper_output);
    close(null);
  }
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Reads the password from the parent: the whole of standard input.
clipboard_status receive_text(clearer& c) {
  const long size = read_until_end(helper_input, c.secret.text, c.answer_due);
  if (size <= 0) {
    return {clipboard_problem::helper_silent, 0};
  }
  if (static_cast<std::size_t>(size) > clipboard_max_text) {
    return {clipboard_problem::too_long, 0};
  }
  c.secret.length = static_cast<std::size_t>(size);
  return {};
}

// The clearer's work, once its arguments are known to be its own.
clipboard_status serve_clipboard(unsigned seconds) {
  arm_alarm(answer_budget_s);
  // A second before the alarm, so that its own waits end first.
  constexpr long long answer_due_ms =
      (answer_budget_s - 1LL) * milliseconds_per_second;
  const moment answer_due = moment_in(answer_due_ms);
  system_error error = 0;
  switch (is_traced(error)) {
    case tracer_check::traced:
      write_word({clipboard_problem::traced, 0});
      return {clipboard_problem::traced, 0};
    case tracer_check::cannot_tell:
      write_word({clipboard_problem::tracer_unknown, error});
      return {clipboard_problem::tracer_unknown, error};
    case tracer_check::none:
      break;
  }
  if (!write_word({})) {
    return {clipboard_problem::helper_silent, 0};
  }
  // The X libraries are loaded before the memory is locked as it grows:
  // the loader's mappings would otherwise count against RLIMIT_MEMLOCK
  // (8 MiB by default) and fail. Then the password and what the library
  // copies of it stay out of swap; best effort, as keep_secret.
  const bool wayland = is_set("WAYLAND_DISPLAY");
  const x11_library* library = nullptr;
  clipboard_status status;
  if (!wayland && !is_set("DISPLAY")) {
    status = {clipboard_problem::no_session, 0};
  } else if (!wayland && !load_x11_library(library).what.empty()) {
    status = {clipboard_problem::no_x11_library, 0};
  }
  mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT);
  static constinit secret_fallback<clearer_secret> fallback{};
  clearer c{place_secret(fallback), answer_due, seconds};
  if (status.problem == clipboard_problem::none) {
    status = receive_text(c);
  }
  if (status.problem == clipboard_problem::none &&
      (sodium_init() < 0 || !read_entropy(c.secret.key, error))) {
    status = {clipboard_problem::helper_failed, error};
  }
  if (status.problem == clipboard_problem::none) {
    crypto_generichash(
        c.secret.digest.data(), c.secret.digest.size(),
        reinterpret_cast<const unsigned char*>(c.secret.text.data()),
        c.secret.length, c.secret.key.data(), c.secret.key.size());
    status = wayland ? serve_wayland(c) : serve_x11(c, *library);
  }
  answer_parent(c, status);  // for a failure before either could
  wipe_memory(&c.secret, sizeof c.secret);
  return status;
}

bool read_word(int fd, clearer_word& word) {
  const long size =
      read_until_end(fd, {reinterpret_cast<char*>(&word), sizeof word},
                     moment_in(parent_patience_ms));
  return size == static_cast<long>(sizeof word) &&
         word.problem <= static_cast<std::uint32_t>(clipboard_problem::last);
}

clipboard_status status_of(const clearer_word& word) {
  return {static_cast<clipboard_problem>(word.problem),
          static_cast<system_error>(word.error)};
}

// Lets the clearer end by the deadline, then ends whatever it started,
// which shares its process group, and the clearer if still there. Its
// pid is waited for but not reaped before, so that it names no other
// process meanwhile. A tracer that holds on to the clearer's end holds it
// no longer than a moment more: the C library's exit reaps what is left.
void end_clearer(pid_t clearer, const moment& deadline) {
  const auto ended = [clearer] {
    siginfo_t end{};
    return waitid(P_PID, static_cast<id_t>(clearer), &end,
                  WEXITED | WNOHANG | WNOWAIT) == 0 &&
           end.si_pid == clearer;
  };
  while (!ended() && milliseconds_until(deadline) != 0) {
    pause_briefly();
  }
  kill(-clearer, SIGKILL);
  const moment reaped_by = moment_in(tool_patience_ms);
  while (waitpid(clearer, nullptr, WNOHANG) == 0 &&
         milliseconds_until(reaped_by) != 0) {
    pause_briefly();
  }
}

// Starts the clearer, hands it the text once it is ready and waits for
// its answer.
clipboard_status copy_with_helper(std::string_view text, unsigned seconds) {
  if (!is_set("WAYLAND_DISPLAY") && !is_set("DISPLAY")) {
    return {clipboard_problem::no_session, 0};
  }
  std::array<char, 24> digits{};
  std::array<char*, 4> arguments{
      const_cast<char*>("passmint"),
      const_cast<char*>(clipboard_helper_option.data()),
      const_cast<char*>(write_decimal(seconds, digits).data()), nullptr};
  spawned helper;
  system_error error = 0;
  if (!spawn_program({"/proc/self/exe", arguments.data(), true, true, true},
                     helper, error)) {
    return {clipboard_problem::helper_failed, error};
  }
  clearer_word ready;
  const bool ready_heard = read_word(helper.output, ready);
  if (!ready_heard || ready.problem != 0) {
    close(helper.input);
    close(helper.output);
    end_clearer(helper.pid,
                ready_heard ? moment_in(parent_patience_ms) : moment_in(0));
    return ready_heard ? status_of(ready)
                       : clipboard_status{clipboard_problem::helper_silent, 0};
  }
  const bool fed = feed(helper.input, text, error);
  clearer_word answer;
  const bool heard = read_word(helper.output, answer);
  close(helper.output);
  if (!heard) {
    end_clearer(helper.pid, moment_in(0));
    return {fed ? clipboard_problem::helper_silent
                : clipboard_problem::helper_failed,
            fed ? 0 : error};
  }
  if (answer.problem != 0) {
    // It lets go of what it started, then ends.
    end_clearer(helper.pid, moment_in(parent_patience_ms));
  }
  return status_of(answer);
}

}  // namespace

std::string_view password_of(const clearer_secret& secret) {
  return {secret.text.data(), secret.length};
}

bool is_the_password(const clearer_secret& secret, std::string_view text) {
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), secret.key.data(), secret.key.size());
  return sodium_memcmp(digest.data(), secret.digest.data(), digest.size()) == 0;
}

void forget_text(clearer_secret& secret) {
  wipe_memory(secret.text.data(), secret.text.size());
}

moment moment_in(long long milliseconds) {
  moment when{};
  clock_gettime(CLOCK_BOOTTIME, &when);
  when.tv_sec += milliseconds / milliseconds_per_second;
  when.tv_nsec +=
      (milliseconds % milliseconds_per_second) * nanoseconds_per_millisecond;
  if (when.tv_nsec >= nanoseconds_per_second) {
    when.tv_sec += 1;
    when.tv_nsec -= nanoseconds_per_second;
  }
  return when;
}

int milliseconds_until(const moment& deadline) {
  moment now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const long long left =
      (deadline.tv_sec - now.tv_sec) * milliseconds_per_second +
      (deadline.tv_nsec - now.tv_nsec) / nanoseconds_per_millisecond;
  return left < 0 ? 0 : static_cast<int>(left);
}

moment earlier_of(const moment& a, const moment& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec)
             ? a
             : b;
}

// On the clock that goes on while the machine sleeps: a laptop woken
// after the deadline clears at once.
void sleep_until(const moment& deadline) {
  while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &deadline, nullptr) ==
         EINTR) {
  }
}

void pause_briefly() {
  constexpr long pause_ms = 50;
  const timespec pause{0, pause_ms * nanoseconds_per_millisecond};
  nanosleep(&pause, nullptr);
}

moment tool_deadline(const clearer& c) {
  return earlier_of(moment_in(tool_patience_ms), c.answer_due);
}

bool answer_parent(clearer& c, clipboard_status status) {
  if (answered != 0) {
    return false;
  }
  alarm(0);
  const bool heard = write_word(status);
  answered = 1;
  release_pipes();
  if (!heard || status.problem != clipboard_problem::none) {
    arm_alarm(clear_grace_s);
    return false;
  }
  c.clear_at =
      moment_in(static_cast<long long>(c.seconds) * milliseconds_per_second);
  arm_alarm(c.seconds + clear_grace_s);
  return true;
}

bool wait_ready(int fd, short events, const moment& deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    const int count = poll(&ready, 1, milliseconds_until(deadline));
    if (count > 0) {
      return true;
    }
    if (count == 0 || errno != EINTR) {
      return false;
    }
  }
}

long read_until_end(int fd, std::span<char> buffer, const moment& deadline) {
  std::size_t received = 0;
  while (received < buffer.size()) {
    if (!wait_ready(fd, POLLIN, deadline)) {
      return -1;
    }
    std::size_t count = 0;
    system_error ignored = 0;
    const read_status read = read_input(
        fd, buffer.data() + received, buffer.size() - received, count, ignored);
    if (read == read_status::ended) {
      break;
    }
    if (read != read_status::line) {
      return -1;
    }
    received += count;
  }
  return static_cast<long>(received);
}

bool spawn_program(const spawn_plan& plan, spawned& child,
                   system_error& error) {
  std::array<int, 2> input{-1, -1};
  std::array<int, 2> output{-1, -1};
  const auto close_all = [](std::initializer_list<int> fds) {
    for (const int fd : fds) {
      if (fd >= 0) {
        close(fd);
      }
    }
  };
  if ((plan.feed_input && pipe2(input.data(), O_CLOEXEC) != 0) ||
      (plan.take_output && pipe2(output.data(), O_CLOEXEC) != 0)) {
    error = static_cast<system_error>(errno);
    close_all({input[0], input[1], output[0], output[1]});
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (plan.feed_input) {
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  }
  if (plan.take_output) {
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  int first_closed = STDERR_FILENO + 1;
  if (plan.passed >= 0) {
    posix_spawn_file_actions_adddup2(&actions, plan.passed, first_closed++);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (const int reset : {SIGPIPE, SIGINT, SIGXFSZ, SIGALRM}) {
    sigaddset(&signals, reset);
  }
  posix_spawnattr_setsigdefault(&attributes, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (plan.new_session) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attributes, flags);

  const int failed = posix_spawn(&child.pid, plan.path, &actions, &attributes,
                                 plan.arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close_all({input[0], output[1]});
  child.input = input[1];
  child.output = output[0];
  if (failed != 0) {
    error = static_cast<system_error>(failed);
    close_all({child.input, child.output});
    return false;
  }
  return true;
}

bool feed(int fd, std::string_view text, system_error& error) {
  bool fed = write_output(fd, text.data(), text.size(), error);
  if (close(fd) != 0 && fed) {
    error = static_cast<system_error>(errno);
    fed = false;
  }
  return fed;
}

int reap(pid_t pid, const moment& deadline) {
  constexpr long poll_pause_ms = 5;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      return status;
    }
    if (milliseconds_until(deadline) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    const timespec pause{0, poll_pause_ms * nanoseconds_per_millisecond};
    nanosleep(&pause, nullptr);
  }
}

bool succeeded(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool is_clipboard_helper(std::span<const char* const> arguments) {
  unsigned seconds = 0;
  if (arguments.empty() || arguments[0] != clipboard_helper_option) {
    return false;
  }
  if (arguments.size() > 1 && arguments[1] == starter_word) {
    return true;  // run_wl_copy_starter reads the rest
  }
  return arguments.size() == 2 && read_clipboard_seconds(arguments[1], seconds);
}

outcome run_clipboard_helper(std::span<const char* const> arguments) {
  if (arguments.size() > 1 && arguments[1] == starter_word) {
    return run_wl_copy_starter(arguments.subspan(2));
  }
  unsigned seconds = 0;
  if (!is_clipboard_helper(arguments) ||
      !read_clipboard_seconds(arguments[1], seconds)) {
    return {run_end::usage_error, {not_helper_arguments}};
  }
  const clipboard_status status = serve_clipboard(seconds);
  if (status.problem == clipboard_problem::none) {
    return {};
  }
  return {run_end::failed, as_failure(status)};
}

failure copy_to_clipboard(std::string_view text, unsigned seconds) {
  if (const clipboard_status length = check_length(text);
      length.problem != clipboard_problem::none) {
    return as_failure(length);
  }
  // The helper loads the X libraries for itself; tried here first, so that
  // one that cannot be loaded is reported with the loader's reason, which
  // the helper's answer has no room for, and no helper starts in vain.
  if (!is_set("WAYLAND_DISPLAY") && is_set("DISPLAY")) {
    const x11_library* library = nullptr;
    if (const failure loaded = load_x11_library(library);
        !loaded.what.empty()) {
      return loaded;
    }
  }
  return as_failure(copy_with_helper(text, seconds));
}

}  // namespace passmint
