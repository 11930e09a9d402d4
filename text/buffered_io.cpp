// SPDX-License-Identifier: ISC
#include "text/buffered_io.h"

#include "composition/password.h"

namespace passmint {

namespace {

void reset(output_channel& out) {
  // Must come before `used` is cleared, as that gives the length to wipe. Text still queued is
  // lost, so flush before opening a channel again.
  wipe_memory(out.buffer.data(), out.used);
  out.memory_used = 0;
  out.failed = false;
  out.error = 0;
  out.used = 0;
}

}  // namespace

void open_writer(output_channel& out, int fd) {
  reset(out);
  out.fd = fd;
  out.memory = {};
  out.line_end = console_line_end();
  out.is_terminal = is_terminal(fd);
}

void open_writer(output_channel& out, std::span<char> memory) {
  reset(out);
  out.fd = -1;
  out.memory = memory;
  out.line_end = "\n";
  out.is_terminal = false;
}

void write_text(output_channel& out, std::string_view text) {
  while (!text.empty()) {
    // Flushes only when more text is waiting: 40000 bytes into an empty buffer write out 32768 and
    // leave 7232 queued. After a failure the rest is dropped.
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
  end_line(out);
}

void end_line(output_channel& out) { write_text(out, out.line_end); }

bool flush(output_channel& out) {
  if (out.used > 0) {
    if (out.failed) {
      // Text after a failed write is dropped.
    } else if (out.fd >= 0) {
      out.failed =
          !write_output(out.fd, out.buffer.data(), out.used, out.error);
    } else if (out.memory.size() - out.memory_used < out.used) {
      // A block that does not fit is dropped whole; nothing of it reaches `memory`.
      out.failed = true;  // as a full disk would
    } else {
      std::memcpy(out.memory.data() + out.memory_used, out.buffer.data(),
                  out.used);
      out.memory_used += out.used;
    }
    // Done after a failure too, so unwritten text does not linger.
    wipe_memory(out.buffer.data(), out.used);
    out.used = 0;
  }
  return !out.failed;
}

std::string_view flushed_text(const output_channel& out) {
  return {out.memory.data(), out.memory_used};
}

void open_reader(line_reader& in, int fd) {
  in.fd = fd;
  // Equal pointers mean nothing is left to read, so the first read_line() calls refill().
  in.next = in.buffer.data();
  in.end = in.next;
  in.held_carriage_return = false;
  in.error = 0;
}

void open_reader(line_reader& in, std::string_view text) {
  in.fd = -1;
  // The text is not copied and must outlive the reader.
  in.next = text.data();
  in.end = text.data() + text.size();
  in.held_carriage_return = false;
  in.error = 0;
}

read_status refill(line_reader& in, output_channel& out) {
  if (in.fd < 0 || !flush(out)) {
    return read_status::ended;
  }
  std::size_t received = 0;
  const read_status status =
      read_input(in.fd, in.buffer.data(), in.buffer.size(), received, in.error);
  if (status == read_status::line) {
    // Overwrites the buffer from its start, so call refill() only once `next` has reached `end`.
    in.next = in.buffer.data();
    in.end = in.next + received;
  }
  return status;
}

}  // namespace passmint
