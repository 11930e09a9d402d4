// SPDX-License-Identifier: ISC
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "system/system.h"

namespace passmint {
namespace {

system_error last_error() { return static_cast<system_error>(errno); }

// read(2), made again when a signal interrupts it.
ssize_t read_some(int fd, char* buffer, std::size_t size) {
  ssize_t count = 0;
  do {
    count = read(fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

failure read_open_file(int fd, std::span<char> buffer, std::size_t& size) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return {file_cannot_be_read, last_error()};
  }
  if (!S_ISREG(status.st_mode)) {
    return {file_not_regular, 0};
  }
  if (static_cast<std::size_t>(status.st_size) > buffer.size()) {
    return {file_too_large, 0};
  }
  // A regular file is read as any file: blocking, to the end, however the
  // kernel splits it. Its size may have changed since fstat, and files
  // such as those of /proc tell none: the end is where read finds it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return {file_cannot_be_read, last_error()};
  }
  size = 0;
  for (;;) {
    const ssize_t count =
        read_some(fd, buffer.data() + size, buffer.size() - size);
    if (count < 0) {
      return {file_cannot_be_read, last_error()};
    }
    if (count == 0) {
      return {};
    }
    size += static_cast<std::size_t>(count);
    if (size == buffer.size()) {
      char beyond = 0;
      const ssize_t more = read_some(fd, &beyond, 1);
      if (more < 0) {
        return {file_cannot_be_read, last_error()};
      }
      return more == 0 ? failure{} : failure{file_too_large, 0};
    }
  }
}

}  // namespace

failure read_regular_file(const char* path, std::span<char> buffer,
                          std::size_t& size) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer, and a
  // device such as a modem's for its line; fstat then refuses either.
  // O_NOCTTY: a terminal opened here never becomes the controlling one.
  int fd = -1;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return {file_cannot_be_opened, last_error()};
  }
  const failure read = read_open_file(fd, buffer, size);
  close(fd);
  return read;
}

bool is_missing_file(system_error error) {
  return error == ENOENT || error == ENOTDIR;
}

std::optional<std::string_view> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string_view(value);
}

}  // namespace passmint
