// SPDX-License-Identifier: ISC
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/system.h"

namespace passmint {
namespace {

constexpr int standard_descriptors = 3;  // input, output, error
constexpr std::string_view posix_line_end = "\n";
constexpr std::size_t report_size = 512;  // longer reports are cut short
// The start of /proc/self/status, far enough to hold its TracerPid line.
constexpr std::size_t status_start_size = 512;

volatile sig_atomic_t interrupt_pending = 0;
sigset_t wait_mask;              // the signal mask while waiting for input
bool interrupts_routed = false;  // whether wait_mask is in force

void note_interrupt(int /*signal*/) { interrupt_pending = 1; }

system_error last_error() { return static_cast<system_error>(errno); }

// Ends the process by `signal` with its default action, which the parent
// sees, even where the signal was blocked or ignored when passmint started.
void end_by_signal(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

// A standard descriptor that the parent left closed would be the first one
// handed out by open(), and whatever came through it would be taken for the
// user's input or output. An O_PATH descriptor holds the number: reading or
// writing it still fails with EBADF, so the failure is reported as it
// would have been, and nothing else can take its place. One poll() that
// waits for nothing finds the closed ones (POLLNVAL); it says the same of
// an O_PATH descriptor, which fcntl() then tells apart.
bool hold_closed_standard_descriptors() {
  std::array<pollfd, standard_descriptors> standard{};
  int fd = 0;
  for (pollfd& each : standard) {
    each.fd = fd++;
  }
  int ready = 0;
  do {
    ready = poll(standard.data(), standard.size(), 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    return false;
  }
  for (const pollfd& each : standard) {
    if ((each.revents & POLLNVAL) == 0 || fcntl(each.fd, F_GETFD) >= 0 ||
        errno != EBADF) {
      continue;
    }
    const int placeholder = open("/", O_PATH);
    if (placeholder != each.fd) {
      return false;
    }
  }
  return true;
}

// Waits until `fd` has input, an end or an error to report. Returns false
// when the user interrupted the wait.
bool wait_for_input(int fd) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, &wait_mask) >= 0 || errno != EINTR) {
      return true;  // the read reports what there is, errors included
    }
    if (interrupt_pending != 0) {
      interrupt_pending = 0;
      return false;
    }
  }
}

// Whether a read or write that failed with errno should be made again: it
// was interrupted, or the parent left the descriptor non-blocking and it
// is now ready for `events`. errno is kept for the caller otherwise.
bool worth_retrying(int fd, short events) {
  if (errno == EINTR) {
    return true;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    return false;
  }
  pollfd ready{fd, events, 0};
  return poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

failure prepare_process() {
  // Not dumpable, the process leaves no core file, and other processes of
  // its user can neither trace it nor read /proc/PID/mem, where the
  // generator's state would tell every password still to come.
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return {"cannot close its memory to other processes", last_error()};
  }
  if (!hold_closed_standard_descriptors()) {
    return {"cannot hold the closed standard descriptors", last_error()};
  }
  // A closed pipe and an exceeded file-size limit would each kill the
  // process without a word and with a password possibly cut short; ignored,
  // they become write errors (EPIPE, EFBIG) that are reported.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  return {};
}

// SIGINT is blocked everywhere but in the waits for input, where it is
// caught without restarting, so Ctrl-C ends that wait and can never slip in
// between a check and a blocking read. A SIGINT that the parent left
// ignored (a background job) stays ignored.
failure route_interrupts_to_reads() {
  sigset_t interrupt_only;
  sigemptyset(&interrupt_only);
  sigaddset(&interrupt_only, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt_only, &wait_mask);
  sigdelset(&wait_mask, SIGINT);
  interrupts_routed = true;

  struct sigaction previous {};
  sigaction(SIGINT, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) {
    return {};
  }
  struct sigaction catcher {};
  catcher.sa_handler = note_interrupt;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;
  if (sigaction(SIGINT, &catcher, nullptr) != 0) {
    return {"cannot catch interrupts", last_error()};
  }
  return {};
}

failure program_arguments(int argc, char** argv,
                          std::span<const char* const>& arguments) {
  arguments = {argv + (argc > 0 ? 1 : 0),
               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)};
  return {};
}

void keep_secret(void* data, std::size_t size) {
  lock_memory(data, size);
  madvise(data, size, MADV_DONTDUMP);
}

bool lock_memory(void* data, std::size_t size) {
  return mlock(data, size) == 0;
}

// Kernels before 5.14, and later ones booted without it, have no
// memfd_secret (ENOSYS); past RLIMIT_MEMLOCK, mmap refuses (EAGAIN).
void* secret_memory(std::size_t size) {
  const auto fd = static_cast<int>(syscall(SYS_memfd_secret, O_CLOEXEC));
  if (fd < 0) {
    return nullptr;
  }
  void* pages = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
    pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);  // the mapping keeps the memory
  return pages == MAP_FAILED ? nullptr : pages;
}

// The kernel shows the tracer's process ID in /proc/self/status, 0 for
// none. Without /proc (a bare chroot), with another file system mounted
// there (anyone may do so in a namespace of their own), or without the
// field, nothing can be told.
tracer_check is_traced(system_error& error) {
  constexpr std::string_view tracer_field = "\nTracerPid:";
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = last_error();
    return tracer_check::cannot_tell;
  }
  struct statfs file_system {};
  const bool stated = fstatfs(fd, &file_system) == 0;
  error = stated ? 0 : last_error();
  if (!stated || file_system.f_type != PROC_SUPER_MAGIC) {
    close(fd);
    return tracer_check::cannot_tell;
  }
  std::array<char, status_start_size> start{};
  ssize_t size = 0;
  do {
    size = read(fd, start.data(), start.size());
  } while (size < 0 && errno == EINTR);
  error = size < 0 ? last_error() : 0;
  close(fd);
  std::string_view status(start.data(),
                          size > 0 ? static_cast<std::size_t>(size) : 0);
  const std::size_t field = status.find(tracer_field);
  if (field == std::string_view::npos) {
    return tracer_check::cannot_tell;
  }
  status.remove_prefix(field + tracer_field.size());
  while (!status.empty() && (status.front() == ' ' || status.front() == '\t')) {
    status.remove_prefix(1);
  }
  if (status.empty() || status.front() < '0' || status.front() > '9') {
    return tracer_check::cannot_tell;
  }
  return status.front() != '0' ? tracer_check::traced : tracer_check::none;
}

std::string_view console_line_end() { return posix_line_end; }

bool is_terminal(int fd) { return isatty(fd) != 0; }

read_status read_input(int fd, char* buffer, std::size_t size,
                       std::size_t& received, system_error& error) {
  if (interrupts_routed && !wait_for_input(fd)) {
    return read_status::interrupted;
  }
  for (;;) {
    const ssize_t count = read(fd, buffer, size);
    if (count > 0) {
      received = static_cast<std::size_t>(count);
      return read_status::line;
    }
    if (count == 0) {
      return read_status::ended;
    }
    if (!worth_retrying(fd, POLLIN)) {
      error = last_error();
      return read_status::failed;
    }
  }
}

bool write_output(int fd, const char* data, std::size_t size,
                  system_error& error) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    // write() may return 0 for a non-empty buffer (a device with no room
    // left); trying again would loop for ever.
    if (written == 0) {
      error = 0;
      return false;
    }
    if (!worth_retrying(fd, POLLOUT)) {
      error = last_error();
      return false;
    }
  }
  return true;
}

bool read_entropy(std::span<unsigned char> bytes, system_error& error) {
  // getrandom(2) without flags blocks until the kernel's pool is
  // initialised and then never blocks again; it needs no file descriptor.
  // A kernel or sandbox without it (ENOSYS, EPERM) gets no password rather
  // than one from a clock-seeded fallback.
  while (!bytes.empty()) {
    const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
    if (count > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    error = count < 0 ? last_error() : EIO;
    return false;
  }
  return true;
}

void report_failure(const failure& cause) {
  // Formatted here and written straight to the descriptor rather than
  // through stdio, whose writer would retry a write that makes no progress
  // for ever.
  std::array<char, report_size> line{};
  const int what_size = static_cast<int>(cause.what.size());
  const int length =
      cause.error == 0
          ? std::snprintf(line.data(), line.size(), "passmint: %.*s\n",
                          what_size, cause.what.data())
          : std::snprintf(line.data(), line.size(), "passmint: %.*s: %s\n",
                          what_size, cause.what.data(),
                          std::strerror(static_cast<int>(cause.error)));
  if (length <= 0) {
    return;
  }
  std::size_t size = static_cast<std::size_t>(length);
  if (size >= line.size()) {  // cut short: keep the line end
    size = line.size() - 1;
    line[size - 1] = posix_line_end.front();
  }
  system_error ignored = 0;
  write_output(standard_error, line.data(), size, ignored);
}

bool reader_has_gone(system_error error) { return error == EPIPE; }

void end_as_reader_gone(const failure& cause) {
  end_by_signal(SIGPIPE);
  // Still here: the signal is out of the process's hands (a seccomp filter,
  // a debugger that swallows it). A failed write is never a success.
  report_failure(cause);
  std::_Exit(exit_failure);
}

void end_as_interrupted() {
  end_by_signal(SIGINT);
  std::_Exit(exit_interrupted);
}

}  // namespace passmint
