// SPDX-License-Identifier: ISC
// The clearer's Wayland session: wl-copy holds the password, in a process
// of its own that has none of passmint's protections, and in a file of
// its buffer; the clearer reads the clipboard back with wl-paste to see it
// there, and at the deadline has wl-copy clear it.
//
// Where that file lives: wl-copy is started in a user and mount namespace
// of its own whose /tmp is a tmpfs, so that its file lives only there, in
// memory, and vanishes with wl-copy whatever ends it (wl-copy 2.1, Debian
// 12's, writes under /tmp whatever TMPDIR says; later ones under TMPDIR,
// which is pointed there too). A process that is not dumpable cannot
// write its own uid_map, and a fork of the clearer would hold a copy of
// its memory: so that work is done by a freshly started passmint, the
// starter, which holds nothing and becomes wl-copy. Where user namespaces
// are refused, wl-copy 2.2 and later keep the file in a folder of its own
// under passmint-clipboard in XDG_RUNTIME_DIR, which the clearer removes
// at every end and the next copy removes if the clearer was killed;
// wl-copy 2.1 is used only where /tmp itself is in memory. Either way
// wl-copy dies with the clearer (PR_SET_PDEATHSIG).

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clipboard/clearer.h"
#include "clipboard/environment.h"
#include "clipboard/wl_copy_file.h"
#include "system/secret_memory.h"
#include "text/views.h"

namespace passmint {
namespace {

// The PATH wl-copy itself runs cat, rm and xdg-mime from.
constexpr const char* tools_path = "/usr/bin:/bin";

bool trusted_file(const char* path, bool program) {
  struct stat status {};
  if (stat(path, &status) != 0 || status.st_uid != 0 ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return false;
  }
  return !program ||
         (S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0);
}

bool in_memory(const char* path) {
  struct statfs file_system {};
  return statfs(path, &file_system) == 0 &&
         (file_system.f_type == TMPFS_MAGIC ||
          file_system.f_type == RAMFS_MAGIC);
}

// $XDG_RUNTIME_DIR, where the compositor's socket is: the user's own,
// closed to others, in memory.
const char* private_runtime_directory() {
  const char* directory = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (directory == nullptr || *directory != '/' ||
      stat(directory, &status) != 0 || !is_private_folder(status) ||
      !in_memory(directory)) {
    return nullptr;
  }
  return directory;
}

// A socket connected to the compositor, on a descriptor above the standard
// ones and descriptor 3; it must be a socket of the user's own, so that a
// name left free in a shared folder leads no one else's way.
clipboard_status connect_compositor(const char* runtime, int& fd) {
  socket_path path{};
  if (!wayland_socket_path(std::getenv("WAYLAND_DISPLAY"), runtime, path)) {
    return {clipboard_problem::long_wayland_socket, 0};
  }
  struct stat status {};
  if (lstat(path.data(), &status) != 0) {
    return {clipboard_problem::no_wayland_display,
            static_cast<system_error>(errno)};
  }
  if (!S_ISSOCK(status.st_mode) || status.st_uid != getuid()) {
    return {clipboard_problem::no_wayland_display, EPERM};
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int connected = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connected < 0 ||
      connect(connected, reinterpret_cast<const sockaddr*>(&address),
              sizeof address) != 0) {
    const auto error = static_cast<system_error>(errno);
    if (connected >= 0) {
      close(connected);
    }
    return {clipboard_problem::no_wayland_display, error};
  }
  constexpr int lowest = 10;
  fd = fcntl(connected, F_DUPFD_CLOEXEC, lowest);
  close(connected);
  return fd >= 0 ? clipboard_status{}
                 : clipboard_status{clipboard_problem::no_wayland_display,
                                    static_cast<system_error>(errno)};
}

// ---- wl-copy and wl-paste -------------------------------------------------

struct tool_version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
};

bool at_least(const tool_version& version, const tool_version& least) {
  return version.major != least.major ? version.major > least.major
                                      : version.minor >= least.minor;
}

// wl-copy's version, from the first line of `wl-copy --version`:
// "wl-clipboard 2.1.0".
bool wl_copy_version(const clearer& c, tool_version& version) {
  std::array<char*, 3> arguments{const_cast<char*>("wl-copy"),
                                 const_cast<char*>("--version"), nullptr};
  spawned child;
  system_error ignored = 0;
  if (!spawn_program({wl_copy_path, arguments.data(), false, true, false},
                     child, ignored)) {
    return false;
  }
  constexpr std::size_t line_size = 128;
  std::array<char, line_size> line{};
  const moment deadline = tool_deadline(c);
  const long size = read_until_end(child.output, line, deadline);
  close(child.output);
  if (!succeeded(reap(child.pid, deadline)) || size <= 0) {
    return false;
  }
  std::string_view text(line.data(), static_cast<std::size_t>(size));
  constexpr std::string_view name = "wl-clipboard ";
  if (!begins_with(text, name)) {
    return false;
  }
  text.remove_prefix(name.size());
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string_view minor = part_of(text, dot + 1);
  minor = part_of(minor, 0, minor.find_first_not_of("0123456789"));
  constexpr std::uint64_t largest_part = 1000;
  return read_decimal(part_of(text, 0, dot), largest_part, version.major) &&
         read_decimal(minor, largest_part, version.minor);
}

// Whether the clipboard holds the password now, as wl-paste reads it.
bool clipboard_holds_password(clearer& c, const moment& deadline) {
  std::array<char*, 5> arguments{
      const_cast<char*>("wl-paste"), const_cast<char*>("--no-newline"),
      const_cast<char*>("--type"), const_cast<char*>("text"), nullptr};
  spawned child;
  system_error ignored = 0;
  if (!spawn_program({wl_paste_path, arguments.data(), false, true, false},
                     child, ignored)) {
    return false;
  }
  const long size = read_until_end(child.output, c.secret.pasted, deadline);
  close(child.output);
  const bool ended_well = succeeded(reap(child.pid, deadline));
  const bool same = ended_well && size > 0 &&
                    is_the_password(c.secret, {c.secret.pasted.data(),
                                               static_cast<std::size_t>(size)});
  wipe_memory(c.secret.pasted.data(), c.secret.pasted.size());
  return same;
}

void run_wl_copy_clear(const moment& deadline) {
  std::array<char*, 3> arguments{const_cast<char*>("wl-copy"),
                                 const_cast<char*>("--clear"), nullptr};
  spawned child;
  system_error ignored = 0;
  if (spawn_program({wl_copy_path, arguments.data(), false, false, false},
                    child, ignored)) {
    reap(child.pid, deadline);
  }
}

// How a start of wl-copy went.
enum class started { holds, no_namespace, failed, not_verified };

// Has the starter start wl-copy, feeds it the password and reads the
// clipboard until the password shows there: wl-copy says nothing once it
// holds the clipboard, and ends when another program takes it.
started start_wl_copy(clearer& c, int compositor, bool private_tmp,
                      bool sensitive, pid_t& wl_copy, system_error& error) {
  std::array<char, 24> digits{};
  std::array<char*, 7> arguments{
      const_cast<char*>("passmint"),
      const_cast<char*>(clipboard_helper_option.data()),
      const_cast<char*>("wl-copy"),
      const_cast<char*>(
          write_decimal(static_cast<std::uint64_t>(getpid()), digits).data())};
  std::size_t count = 4;
  if (private_tmp) {
    arguments[count++] = const_cast<char*>(private_tmp_option.data());
  }
  if (sensitive) {
    arguments[count++] = const_cast<char*>(sensitive_option.data());
  }
  spawned child;
  if (!spawn_program(
          {"/proc/self/exe", arguments.data(), true, false, false, compositor},
          child, error)) {
    return started::failed;
  }
  wl_copy = child.pid;
  const auto ended = [&](int status) {
    wl_copy = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == no_namespace_status
               ? started::no_namespace
               : started::failed;
  };
  // A starter that found no namespace may have ended before the password
  // reached it.
  if (!feed(child.input, password_of(c.secret), error)) {
    return ended(reap(wl_copy, tool_deadline(c)));
  }
  for (;;) {
    int status = 0;
    if (waitpid(wl_copy, &status, WNOHANG) == wl_copy) {
      return ended(status);
    }
    if (clipboard_holds_password(c, tool_deadline(c))) {
      return started::holds;
    }
    if (milliseconds_until(c.answer_due) == 0) {
      return started::not_verified;
    }
    pause_briefly();
  }
}

// Starts wl-copy where its file stays in memory and is removed at the
// end: in a /tmp of its own, or else as its version allows.
clipboard_status hold_clipboard(clearer& c, const char* runtime, int compositor,
                                int& copies, copy_folder& own, pid_t& wl_copy) {
  tool_version version;
  if (!wl_copy_version(c, version)) {
    return {clipboard_problem::wl_copy_failed, 0};
  }
  constexpr tool_version honours_tmpdir{2, 2};
  constexpr tool_version marks_sensitive{2, 3};
  const bool sensitive = at_least(version, marks_sensitive);
  system_error error = 0;
  started how = start_wl_copy(c, compositor, true, sensitive, wl_copy, error);
  if (how == started::no_namespace) {
    if (at_least(version, honours_tmpdir)) {
      if (copies < 0) {
        copies = open_copies_folder(runtime, true);
      }
      if (copies < 0 || !make_copy_folder(c, runtime, copies, own)) {
        return {clipboard_problem::no_runtime_directory, 0};
      }
    } else if (!in_memory("/tmp")) {
      return {clipboard_problem::wl_copy_on_disk, 0};
    }
    how = start_wl_copy(c, compositor, false, sensitive, wl_copy, error);
  }
  switch (how) {
    case started::holds:
      return {};
    case started::not_verified:
      return {clipboard_problem::not_verified, 0};
    case started::no_namespace:
    case started::failed:
      break;
  }
  return {clipboard_problem::wl_copy_failed, error};
}

}  // namespace

clipboard_status serve_wayland(clearer& c) {
  if (!trusted_file(PASSMINT_WL_CLIPBOARD_DIR, false) ||
      !trusted_file(wl_copy_path, true) || !trusted_file(wl_paste_path, true)) {
    return {clipboard_problem::no_wl_copy, 0};
  }
  const char* runtime = private_runtime_directory();
  if (runtime == nullptr) {
    return {clipboard_problem::no_runtime_directory, 0};
  }
  int copies = open_copies_folder(runtime, false);
  if (copies >= 0) {
    remove_leftovers(c, copies);
  }
  int compositor = -1;
  clipboard_status status = connect_compositor(runtime, compositor);
  copy_folder own;
  pid_t wl_copy = -1;
  if (status.problem == clipboard_problem::none) {
    status = setenv("PATH", tools_path, 1) == 0
                 ? hold_clipboard(c, runtime, compositor, copies, own, wl_copy)
                 : clipboard_status{clipboard_problem::wl_copy_failed,
                                    static_cast<system_error>(errno)};
  }
  if (compositor >= 0) {
    close(compositor);
  }
  forget_text(c.secret);
  if (answer_parent(c, status)) {
    sleep_until(c.clear_at);
    const moment clear_by = moment_in(clear_patience_ms);
    // wl-copy still running means the clipboard is still the password's;
    // --clear then also makes it remove its file and end. A manager that
    // took the same text over is cleared too.
    int ended = 0;
    const bool still_ours = waitpid(wl_copy, &ended, WNOHANG) == 0;
    if (still_ours || clipboard_holds_password(c, clear_by)) {
      run_wl_copy_clear(clear_by);
    }
    if (still_ours) {
      reap(wl_copy, clear_by);
    }
  } else if (wl_copy > 0) {
    // Not known to hold the clipboard, so --clear might clear another
    // program's copy: wl-copy is ended instead, which leaves other copies
    // alone.
    kill(wl_copy, SIGKILL);
    reap(wl_copy, moment_in(tool_patience_ms));
  }
  remove_copy_folder(copies, own);
  if (copies >= 0) {
    close(copies);
  }
  return status;
}

}  // namespace passmint
