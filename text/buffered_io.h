// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_BUFFERED_IO_H_
#define PASSMINT_TEXT_BUFFERED_IO_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "system/system.h"

namespace passmint {

inline constexpr std::size_t console_buffer_size = 32768;

// Buffered text output to a file descriptor, or to memory in tests.
// Text is held until a read could block, the buffer fills, or the run ends;
// every flushed byte is wiped from the buffer, since it may be a password.
struct output_channel {
  int fd = -1;             // -1: flushes are copied into `memory`
  std::span<char> memory;  // used when fd is -1; overflowing it fails
  std::size_t memory_used = 0;
  std::string_view line_end = "\n";
  bool is_terminal = false;  // whether the text lands on a terminal
  bool failed = false;       // a write failed; later text is dropped
  system_error error = 0;    // why the write failed
  std::size_t used = 0;
  std::array<char, console_buffer_size> buffer{};
};

// A writer to descriptor `fd`, with the platform's line end.
void open_writer(output_channel& out, int fd);

// A writer into `memory`, with LF line ends; `memory` must outlive it.
void open_writer(output_channel& out, std::span<char> memory);

// Queues text for output.
void write_text(output_channel& out, std::string_view text);

// Queues text followed by a line end.
void write_line(output_channel& out, std::string_view text);

// Queues a line end.
void end_line(output_channel& out);

// Writes out everything queued; returns false once any write has failed.
bool flush(output_channel& out);

// The text flushed into memory so far.
std::string_view flushed_text(const output_channel& out);

// Line-by-line input from a file descriptor, or from memory in tests.
// Reads in large blocks; a read that may wait first flushes the dialogue's
// output, so a prompt is always on screen before the program waits.
struct line_reader {
  int fd = -1;  // -1: only the text `next` points at
  const char* next = nullptr;
  const char* end = nullptr;
  bool held_carriage_return = false;  // a CR that may belong to a CRLF
  system_error error = 0;             // why the last read failed
  std::array<char, console_buffer_size> buffer{};
};

// A reader over standard input or another descriptor.
void open_reader(line_reader& in, int fd);

// A reader that yields `text` and then end of input.
void open_reader(line_reader& in, std::string_view text);

// Makes more input available, flushing `out` first. Returns line when
// bytes arrived, ended at end of input or when the output has failed,
// interrupted when the user interrupted the wait, failed (with `in.error`
// set) when reading failed.
read_status refill(line_reader& in, output_channel& out);

// Reads one line and hands its bytes, in pieces, to `feed(answer, bytes)`.
// The line ends at LF, and a CR just before that LF belongs to the line end;
// a last line without a line end is still a line. Returns ended only when
// input ends before any byte of a new line.
template <typename Answer>
read_status read_line(line_reader& in, output_channel& out, Answer& answer) {
  constexpr char line_feed = '\n';
  constexpr char carriage_return = '\r';
  constexpr std::string_view held_return = "\r";
  bool started = false;
  for (;;) {
    if (in.next == in.end) {
      const read_status status = refill(in, out);
      if (status == read_status::interrupted || status == read_status::failed) {
        in.held_carriage_return = false;
        return status;
      }
      if (status == read_status::ended) {
        if (in.held_carriage_return) {
          in.held_carriage_return = false;
          feed(answer, held_return);
        }
        return started ? read_status::line : read_status::ended;
      }
    }
    started = true;
    const auto available = static_cast<std::size_t>(in.end - in.next);
    const auto* line_end =
        static_cast<const char*>(std::memchr(in.next, line_feed, available));
    std::string_view piece(in.next,
                           line_end != nullptr
                               ? static_cast<std::size_t>(line_end - in.next)
                               : available);
    in.next = line_end != nullptr ? line_end + 1 : in.end;
    if (in.held_carriage_return) {
      in.held_carriage_return = false;
      if (!piece.empty() || line_end == nullptr) {
        feed(answer, held_return);
      }
    }
    if (!piece.empty() && piece.back() == carriage_return) {
      piece.remove_suffix(1);
      in.held_carriage_return = line_end == nullptr;
    }
    feed(answer, piece);
    if (line_end != nullptr) {
      return read_status::line;
    }
  }
}

}  // namespace passmint

#endif  // PASSMINT_TEXT_BUFFERED_IO_H_
