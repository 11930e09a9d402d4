// SPDX-License-Identifier: ISC
#ifndef PASSMINT_IO_BUFFERED_IO_H_
#define PASSMINT_IO_BUFFERED_IO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "system/system.h"
#include "text/utf16.h"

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
  std::span<char> buffer;  // where text waits: given, or `own`
  // The buffer of a writer opened without one; untouched otherwise.
  std::array<char, console_buffer_size> own{};
};

// A writer to descriptor `fd`, with the platform's line end, whose text
// waits in `buffer` (which must outlive it), or in its own buffer. It does
// not ask whether `fd` is a terminal: is_terminal stays false.
void open_writer(output_channel& out, int fd, std::span<char> buffer = {});

// A writer into `memory`, with LF line ends; `memory` must outlive it.
void open_writer(output_channel& out, std::span<char> memory);

// Queues text for output.
void write_text(output_channel& out, std::string_view text);

// Queues text followed by a line end.
void write_line(output_channel& out, std::string_view text);

// Queues each LF-ended line of `text` with the writer's line end.
void write_lines(output_channel& out, std::string_view text);

// Queues a line end.
void end_line(output_channel& out);

// Room for at least `size` bytes (no more than the buffer holds) of text
// written in place, after what is queued; the buffer is flushed first if it
// has less. Empty once a write has failed. Text written there is queued by
// queue_written().
std::span<char> room_for(output_channel& out, std::size_t size);

// Queues `size` bytes written at the start of the room room_for() gave.
void queue_written(output_channel& out, std::size_t size);

// Writes out everything queued; returns false once any write has failed.
bool flush(output_channel& out);

// The text flushed into memory so far.
std::string_view flushed_text(const output_channel& out);

// What failed when a write to `out` failed, or nothing.
failure write_failure(const output_channel& out);

// How the input's first bytes say it is encoded. Tools on Windows save text
// as UTF-8 with a byte-order mark or as UTF-16 with one.
enum class input_encoding : std::uint8_t {
  undecided,  // too few bytes yet to tell
  utf8,       // no byte-order mark, or a UTF-8 one (skipped)
  utf16le,    // after FF FE
  utf16be,    // after FE FF
};

inline constexpr std::size_t undecoded_buffer_size = console_buffer_size / 2;
static_assert(utf8_bytes_per_unit * (undecoded_buffer_size / 2 + 2) <=
                  console_buffer_size,
              "what a read of UTF-16 makes must fit the line buffer");
inline constexpr std::size_t longest_byte_order_mark = 3;

// Line-by-line input from a file descriptor, or from memory in tests, as
// UTF-8. Reads in large blocks; a read that may wait first flushes the
// dialogue's output, so a prompt is always on screen before the program
// waits. Input that starts with a UTF-16 byte-order mark is decoded to
// UTF-8 as it is read.
struct line_reader {
  int fd = -1;              // -1: the text in `memory`
  std::string_view memory;  // what is left of it
  const char* next = nullptr;
  const char* end = nullptr;
  bool held_carriage_return = false;  // a CR that may belong to a CRLF
  bool failed = false;                // a read failed at some point
  system_error error = 0;             // why the last failed read failed
  input_encoding encoding = input_encoding::undecided;
  std::uint8_t held_size = 0;  // bytes kept from the last read: the start
                               // of a byte-order mark, or half a UTF-16 unit
  std::array<unsigned char, longest_byte_order_mark> held{};
  utf16_decoder decoder;
  std::array<char, console_buffer_size> buffer{};  // UTF-8, for the lines
  // Bytes as read, while the encoding is undecided or UTF-16.
  std::array<char, undecoded_buffer_size> undecoded{};
};

// A reader over standard input or another descriptor.
void open_reader(line_reader& in, int fd);

// A reader that yields `text` and then end of input; `text` must outlive it.
void open_reader(line_reader& in, std::string_view text);

// What failed when a read of `in` failed, or nothing.
failure read_failure(const line_reader& in);

// Makes more input available, flushing `out` first. Returns line when
// bytes arrived, ended at end of input or when the output has failed,
// interrupted when the user interrupted the wait, failed (with `in.error`
// set, and `in.failed` from then on) when reading failed.
read_status refill(line_reader& in, output_channel& out);

// Reads one line and hands its bytes, in pieces, to `take_piece(bytes)`.
// The line ends at LF, and a CR just before that LF belongs to the line end;
// a last line without a line end is still a line. Returns ended only when
// input ends before any byte of a new line.
template <typename Take>
read_status read_line(line_reader& in, output_channel& out,
                      const Take& take_piece) {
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
          take_piece(held_return);
        }
        return started ? read_status::line : read_status::ended;
      }
    }
    started = true;
    const auto available = static_cast<std::size_t>(in.end - in.next);
    const auto* line_end =
        static_cast<const char*>(std::memchr(in.next, '\n', available));
    std::string_view piece(in.next,
                           line_end != nullptr
                               ? static_cast<std::size_t>(line_end - in.next)
                               : available);
    in.next = line_end != nullptr ? line_end + 1 : in.end;
    if (in.held_carriage_return) {
      in.held_carriage_return = false;
      if (!piece.empty() || line_end == nullptr) {
        take_piece(held_return);
      }
    }
    if (!piece.empty() && piece.back() == '\r') {
      piece.remove_suffix(1);
      in.held_carriage_return = line_end == nullptr;
    }
    take_piece(piece);
    if (line_end != nullptr) {
      return read_status::line;
    }
  }
}

}  // namespace passmint

#endif  // PASSMINT_IO_BUFFERED_IO_H_
