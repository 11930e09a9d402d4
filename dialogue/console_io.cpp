// SPDX-License-Identifier: ISC
#include "dialogue/console_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "composition/password.h"

namespace passmint {

volatile sig_atomic_t interrupt_pending = 0;

namespace {

constexpr char line_end = '\n';

// Writes all of `data`, waiting out partial writes, interrupted calls and
// a descriptor that was left non-blocking.
bool write_all(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
        continue;
      }
    }
    error = errno;
    return false;
  }
  return true;
}

// Waits until `fd` has input (or end of input), with `wait_mask` as the
// signal mask during the wait so that a blocked SIGINT can only arrive here:
// an interrupt can then never slip in between a check and a blocking read.
read_status wait_for_input(int fd, const sigset_t* wait_mask) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, wait_mask) >= 0) {
      return read_status::line;
    }
    if (errno != EINTR) {
      return read_status::line;  // let the read itself report the error
    }
    if (interrupt_pending != 0) {
      interrupt_pending = 0;
      return read_status::interrupted;
    }
  }
}

}  // namespace

void write_text(output_channel& out, std::string_view text) {
  while (!text.empty()) {
    if (out.used == out.buffer.size() && !flush(out)) {
      return;
    }
    const std::size_t room = out.buffer.size() - out.used;
    const std::size_t taken = text.size() < room ? text.size() : room;
    text.copy(out.buffer.data() + out.used, taken);
    out.used += taken;
    text.remove_prefix(taken);
  }
}

void write_line(output_channel& out, std::string_view text) {
  write_text(out, text);
  write_text(out, std::string_view(&line_end, 1));
}

bool flush(output_channel& out) {
  if (out.used > 0) {
    if (out.failed) {
      // Text after a failed write is dropped.
    } else if (out.fd < 0) {
      out.capture->append(out.buffer.data(), out.used);
    } else if (!write_all(out.fd, out.buffer.data(), out.used, out.error)) {
      out.failed = true;
    }
    wipe_memory(out.buffer.data(), out.used);
    out.used = 0;
  }
  return !out.failed;
}

void open_reader(line_reader& in, int fd, const sigset_t* wait_mask) {
  in.fd = fd;
  in.wait_mask = wait_mask;
  in.next = in.buffer.data();
  in.end = in.next;
  in.held_carriage_return = false;
}

void open_reader(line_reader& in, std::string_view text) {
  in.fd = -1;
  in.wait_mask = nullptr;
  in.next = text.data();
  in.end = text.data() + text.size();
  in.held_carriage_return = false;
}

read_status refill(line_reader& in, output_channel& out) {
  if (in.fd < 0) {
    return read_status::ended;
  }
  if (!flush(out)) {
    return read_status::ended;
  }
  if (in.wait_mask != nullptr) {
    const read_status waited = wait_for_input(in.fd, in.wait_mask);
    if (waited != read_status::line) {
      return waited;
    }
  }
  for (;;) {
    const ssize_t received = read(in.fd, in.buffer.data(), in.buffer.size());
    if (received > 0) {
      in.next = in.buffer.data();
      in.end = in.next + received;
      return read_status::line;
    }
    if (received < 0 && errno == EINTR) {
      continue;
    }
    return read_status::ended;
  }
}

}  // namespace passmint
