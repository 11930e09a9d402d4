// SPDX-License-Identifier: ISC
// Where wl-copy keeps its file. The starter is passmint started afresh by
// the clearer, holding nothing of its memory, with the hidden arguments
// "--clipboard-helper wl-copy CLEARER [--private-tmp] [--sensitive]": it
// ties itself to the clearer (PR_SET_PDEATHSIG), with --private-tmp moves
// into a user and mount namespace of its own with a tmpfs on /tmp, and
// becomes wl-copy, which reaches the compositor through the socket the
// clearer hands it (WAYLAND_SOCKET), since a runtime folder under /tmp
// would be out of its sight. Without a namespace, each copy has a folder
// under $XDG_RUNTIME_DIR/passmint-clipboard, locked by its clearer, which
// removes it at every end; one whose lock is free lost its clearer and is
// removed by the next copy.

#include "clipboard/wl_copy_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clipboard/environment.h"

namespace passmint {
namespace {

constexpr std::string_view copies_folder = "passmint-clipboard";

// Removes `name` in `folder` and what it holds, `depth` levels down at
// most: wl-copy leaves a folder that holds one file.
void remove_tree(int folder, const char* name, int depth) {
  const int fd =
      openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlinkat(folder, name, 0);
    return;
  }
  if (DIR* entries = fdopendir(fd); entries != nullptr) {
    while (const dirent* entry = readdir(entries)) {
      const std::string_view entry_name = entry->d_name;
      if (depth > 0 && entry_name != "." && entry_name != "..") {
        remove_tree(fd, entry->d_name, depth - 1);
      }
    }
    closedir(entries);
  } else {
    close(fd);
  }
  unlinkat(folder, name, AT_REMOVEDIR);
}

constexpr int copy_folder_depth = 3;

// Takes the lock on the folder of all copies, which its users hold only
// for a moment, for as long as the clearer's patience lasts.
bool lock_copies(const clearer& c, int copies) {
  const moment deadline = tool_deadline(c);
  while (flock(copies, LOCK_EX | LOCK_NB) != 0) {
    if (milliseconds_until(deadline) == 0) {
      return false;
    }
    pause_briefly();
  }
  return true;
}

bool write_file(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  system_error ignored = 0;
  const bool written = write_output(fd, text, std::strlen(text), ignored);
  return close(fd) == 0 && written;
}

// Moves the starter into a user and mount namespace of its own, as the
// same user, with a tmpfs on /tmp that only it and wl-copy see.
bool enter_private_tmp() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    return false;
  }
  std::array<char, 64> uid_map{};
  std::array<char, 64> gid_map{};
  std::snprintf(uid_map.data(), uid_map.size(), "%u %u 1\n", uid, uid);
  std::snprintf(gid_map.data(), gid_map.size(), "%u %u 1\n", gid, gid);
  // It holds no secret: the password waits in the pipe for wl-copy.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  const bool mapped = write_file("/proc/self/setgroups", "deny") &&
                      write_file("/proc/self/uid_map", uid_map.data()) &&
                      write_file("/proc/self/gid_map", gid_map.data());
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return mapped &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("passmint", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
               "mode=0700,size=1m") == 0 &&
         setenv("TMPDIR", "/tmp", 1) == 0;
}

// Dies with the clearer: true while the clearer is still its parent.
bool tied_to(pid_t clearer) {
  return prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() == clearer;
}

}  // namespace

bool is_private_folder(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

int open_copies_folder(const char* runtime, bool make) {
  const int parent = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    return -1;
  }
  if (make) {
    mkdirat(parent, copies_folder.data(), S_IRWXU);
  }
  const int copies = openat(parent, copies_folder.data(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(parent);
  struct stat status {};
  if (copies >= 0 &&
      (fstat(copies, &status) != 0 || !is_private_folder(status))) {
    close(copies);
    return -1;
  }
  return copies;
}

// A folder whose lock is free has lost its clearer. The lock on `copies`
// is held meanwhile, so that no folder is taken before its clearer locks
// it.
void remove_leftovers(const clearer& c, int copies) {
  if (!lock_copies(c, copies)) {
    return;
  }
  const int listing = fcntl(copies, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    if (listing >= 0) {
      close(listing);
    }
    flock(copies, LOCK_UN);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    const int fd = openat(copies, entry->d_name,
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      remove_tree(copies, entry->d_name, copy_folder_depth);
    }
    if (fd >= 0) {
      close(fd);
    }
  }
  closedir(entries);
  flock(copies, LOCK_UN);
}

bool make_copy_folder(const clearer& c, const char* runtime, int copies,
                      copy_folder& own) {
  if (!lock_copies(c, copies)) {
    return false;
  }
  path_buffer path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d/copy-XXXXXX",
                copies);
  bool made = mkdtemp(path.data()) != nullptr;
  if (made) {
    const char* name = std::strrchr(path.data(), '/') + 1;
    std::memcpy(own.name.data(), name, std::strlen(name) + 1);
    own.fd = openat(copies, own.name.data(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    made = own.fd >= 0 && flock(own.fd, LOCK_EX | LOCK_NB) == 0;
  }
  flock(copies, LOCK_UN);
  const int size = std::snprintf(path.data(), path.size(), "%s/%s/%s", runtime,
                                 copies_folder.data(), own.name.data());
  return made && size > 0 && static_cast<std::size_t>(size) < path.size() &&
         setenv("TMPDIR", path.data(), 1) == 0;
}

void remove_copy_folder(int copies, copy_folder& own) {
  if (own.fd >= 0) {
    remove_tree(copies, own.name.data(), copy_folder_depth);
    close(own.fd);
    own.fd = -1;
  }
}

outcome run_wl_copy_starter(std::span<const char* const> arguments) {
  std::uint64_t clearer = 0;
  std::size_t next = 1;
  bool private_tmp = false;
  bool sensitive = false;
  if (next < arguments.size() && arguments[next] == private_tmp_option) {
    private_tmp = true;
    ++next;
  }
  if (next < arguments.size() && arguments[next] == sensitive_option) {
    sensitive = true;
    ++next;
  }
  if (arguments.empty() || arguments.size() != next ||
      !read_decimal(arguments[0], INT32_MAX, clearer)) {
    return {run_end::usage_error, {not_helper_arguments}};
  }
  const auto parent = static_cast<pid_t>(clearer);
  if (!tied_to(parent)) {
    return {run_end::failed, {"the process that clears the clipboard is gone"}};
  }
  if (private_tmp && !enter_private_tmp()) {
    std::_Exit(no_namespace_status);
  }
  std::array<char, 24> digits{};
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (fcntl(starter_socket, F_GETFD) < 0 ||
      setenv("WAYLAND_SOCKET", write_decimal(starter_socket, digits).data(),
             1) != 0 ||
      !tied_to(parent)) {
    return {run_end::failed, {"cannot start wl-copy"}};
  }
  // --type names the text's kind, so that wl-copy does not ask xdg-mime,
  // which would read the file, to guess it. --sensitive offers the
  // secret hint.
  std::array<char*, 6> wl_copy{
      const_cast<char*>("wl-copy"),
      const_cast<char*>("--foreground"),
      const_cast<char*>("--type"),
      const_cast<char*>("text/plain"),
      sensitive ? const_cast<char*>(sensitive_option.data()) : nullptr,
      nullptr};
  execv(wl_copy_path, wl_copy.data());
  return {run_end::failed,
          {"cannot start wl-copy", static_cast<system_error>(errno)}};
}

}  // namespace passmint
