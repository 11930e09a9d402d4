// SPDX-License-Identifier: ISC
#include "io/buffered_io.h"

#include "system/secret_memory.h"
#include "text/code_points.h"
#include "text/views.h"

namespace passmint {

namespace {

// Text still queued is wiped unwritten, so a writer must be flushed before it is opened again. The
// wipe needs the old buffer and its fill, which is why both open_writer() functions call this
// before they set a new buffer.
void reset(output_channel& out) {
  wipe_memory(out.buffer.data(), out.used);
  out.memory_used = 0;
  out.failed = false;
  out.error = 0;
  out.used = 0;
}

}  // namespace

void open_writer(output_channel& out, int fd, std::span<char> buffer) {
  reset(out);
  out.fd = fd;
  out.memory = {};
  out.line_end = console_line_end();
  out.is_terminal = false;
  // With no buffer given, the span points into `out` itself, so a copy of the channel would still
  // write into the first one's array.
  out.buffer = buffer.empty() ? std::span<char>(out.own) : buffer;
}

void open_writer(output_channel& out, std::span<char> memory) {
  reset(out);
  out.fd = -1;
  out.memory = memory;
  out.line_end = "\n";
  out.is_terminal = false;
  out.buffer = out.own;
}

void write_text(output_channel& out, std::string_view text) {
  while (!text.empty()) {
    // A full buffer is flushed only when more text comes, so text that fits exactly stays queued.
    // With 32760 of 32768 bytes used, a text of 20 bytes puts in 8, flushes, then puts in the
    // other 12. After a failed write the rest of the text is dropped here.
    if (out.used == out.buffer.size() && !flush(out)) {
      return;
    }
    const std::size_t room = out.buffer.size() - out.used;
    const std::size_t taken = text.size() < room ? text.size() : room;
    std::memcpy(out.buffer.data() + out.used, text.data(), taken);
    out.used += taken;
    text.remove_prefix(taken);
  }
}

void write_line(output_channel& out, std::string_view text) {
  write_text(out, text);
  end_line(out);
}

void write_lines(output_channel& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    write_line(
        out, {text.data(), end == std::string_view::npos ? text.size() : end});
    // A last line without LF is taken whole and still gets a line end; an empty line between two
    // LFs is kept.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

void end_line(output_channel& out) { write_text(out, out.line_end); }

std::span<char> room_for(output_channel& out, std::size_t size) {
  if (out.buffer.size() - out.used < size) {
    flush(out);
  }
  // Asked even when there was room without a flush, since an earlier write may have failed. After
  // a flush the whole buffer is free, which is why `size` may not exceed it.
  if (out.failed) {
    return {};
  }
  return {out.buffer.data() + out.used, out.buffer.size() - out.used};
}

// Nothing is checked here: `size` must not be more than the room last given, and no other text may
// be queued in between.
void queue_written(output_channel& out, std::size_t size) { out.used += size; }

bool flush(output_channel& out) {
  if (out.used > 0) {
    if (out.failed) {
      // Text after a failed write is dropped.
    } else if (out.fd >= 0) {
      out.failed =
          !write_output(out.fd, out.buffer.data(), out.used, out.error);
    } else if (out.memory.size() - out.memory_used < out.used) {
      out.failed = true;  // as a full disk would
    } else {
      std::memcpy(out.memory.data() + out.memory_used, out.buffer.data(),
                  out.used);
      out.memory_used += out.used;
    }
    // Done on each path, a failed or dropped write included, so the text does not linger and the
    // buffer is free again.
    wipe_memory(out.buffer.data(), out.used);
    out.used = 0;
  }
  return !out.failed;
}

// Text still waiting in the buffer is not part of this until flush() is called.
std::string_view flushed_text(const output_channel& out) {
  return {out.memory.data(), out.memory_used};
}

failure write_failure(const output_channel& out) {
  if (!out.failed) {
    return {};
  }
  // The error stays 0 when the memory was too small, so that failure gets this text as well.
  if (out.error == 0) {
    return {"cannot write to standard output: no bytes written"};
  }
  return {"cannot write to standard output", out.error};
}

namespace {

// Starts a reader afresh.
void reset(line_reader& in) {
  // An empty range between `next` and `end` makes the first read_line() call refill().
  in.next = in.buffer.data();
  in.end = in.next;
  in.held_carriage_return = false;
  in.failed = false;
  in.error = 0;
  in.encoding = input_encoding::undecided;
  in.held_size = 0;
  in.decoder = utf16_decoder{};
}

// Takes the next bytes of input, from the descriptor or from memory.
read_status take_input(line_reader& in, char* into, std::size_t size,
                       std::size_t& received) {
  if (in.fd >= 0) {
    const read_status status =
        read_input(in.fd, into, size, received, in.error);
    // Once set, this stays set through later reads that succeed; an interrupted wait does not set
    // it.
    in.failed = in.failed || status == read_status::failed;
    return status;
  }
  if (in.memory.empty()) {
    return read_status::ended;
  }
  received = size < in.memory.size() ? size : in.memory.size();
  std::memcpy(into, in.memory.data(), received);
  in.memory.remove_prefix(received);
  return read_status::line;
}

enum class mark_match { none, start, whole };

// Whether `bytes` are `mark`, or its start as far as they go.
mark_match match_mark(std::string_view bytes, std::string_view mark) {
  // Only as many bytes as both have are compared. EF BB against EF BB BF is a start, EF BB 41 is
  // none, and FF FE 41 is the whole of FF FE.
  const std::string_view compared = part_of(bytes, 0, mark.size());
  if (!begins_with(mark, compared)) {
    return mark_match::none;
  }
  return compared.size() == mark.size() ? mark_match::whole : mark_match::start;
}

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16le_mark = "\xFF\xFE";
constexpr std::string_view utf16be_mark = "\xFE\xFF";

// Decides the encoding from the first bytes, or leaves it undecided while
// they could still be the start of a byte-order mark. Returns how many
// bytes the mark takes.
std::size_t decide_encoding(line_reader& in, std::string_view bytes) {
  const struct {
    std::string_view mark;
    input_encoding encoding;
  } marks[] = {{utf8_mark, input_encoding::utf8},
               {utf16le_mark, input_encoding::utf16le},
               {utf16be_mark, input_encoding::utf16be}};
  bool may_be_mark = false;
  for (const auto& candidate : marks) {
    const mark_match match = match_mark(bytes, candidate.mark);
    if (match == mark_match::whole) {
      in.encoding = candidate.encoding;
      return candidate.mark.size();
    }
    may_be_mark = may_be_mark || match == mark_match::start;
  }
  // Bytes that cannot become any mark are UTF-8 text, and the 0 returned keeps them all. A lone
  // EF, FE or FF leaves the matter open.
  if (!may_be_mark) {
    in.encoding = input_encoding::utf8;
  }
  return 0;
}

// Decodes UTF-16 bytes into the line buffer and returns how many UTF-8
// bytes that made; an odd byte at the end is held for the next read.
std::size_t decode_into_buffer(line_reader& in, std::string_view bytes) {
  // The units are decoded in steps so that a small array will do. A surrogate pair split between
  // two steps or two reads is carried over in `in.decoder`. The line buffer's room is not checked
  // here: the header's static_assert ensures that what a full `undecoded` makes will fit.
  constexpr std::size_t units_per_step = 256;
  const bool little_endian = in.encoding == input_encoding::utf16le;
  std::size_t written = 0;
  while (bytes.size() >= 2) {
    std::array<char16_t, units_per_step> units{};
    std::size_t count = 0;
    for (; count < units.size() && bytes.size() >= 2; ++count) {
      const auto first = static_cast<unsigned char>(bytes[0]);
      const auto second = static_cast<unsigned char>(bytes[1]);
      // The bytes 41 00 in little-endian order and 00 41 in big-endian order both give 0x0041.
      units[count] = static_cast<char16_t>(
          little_endian ? first | second << 8U : first << 8U | second);
      bytes.remove_prefix(2);
    }
    written += decode_utf16(in.decoder, {units.data(), count},
                            in.buffer.data() + written);
  }
  if (!bytes.empty()) {
    in.held[0] = static_cast<unsigned char>(bytes[0]);
    in.held_size = 1;
  }
  return written;
}

// At the end of input: bytes held for a byte-order mark that never came are
// text, and half a UTF-16 unit or a lone high surrogate is U+FFFD. Returns
// how many bytes that put in the line buffer.
std::size_t finish_input(line_reader& in) {
  std::size_t written = 0;
  if (in.encoding == input_encoding::undecided) {
    std::memcpy(in.buffer.data(), in.held.data(), in.held_size);
    written = in.held_size;
  } else {
    // The surrogate waiting in the decoder came before the odd byte, so its replacement is written
    // first.
    written = finish_utf16(in.decoder, in.buffer.data());
    if (in.held_size > 0) {
      written += encode_utf8(U'\xfffd', in.buffer.data() + written);
    }
  }
  in.held_size = 0;
  return written;
}

// Reads bytes while the encoding is undecided or UTF-16, and hands on what
// they make as UTF-8.
read_status refill_undecoded(line_reader& in) {
  for (;;) {
    // Bytes held from the last read go in front of the new ones, so a mark or a unit split between
    // reads is whole again. They stay in `held` if the read fails or is interrupted, and a later
    // call can go on from there.
    std::memcpy(in.undecoded.data(), in.held.data(), in.held_size);
    std::size_t received = 0;
    const read_status status =
        take_input(in, in.undecoded.data() + in.held_size,
                   in.undecoded.size() - in.held_size, received);
    std::size_t made = 0;
    if (status == read_status::ended) {
      made = finish_input(in);
      // Text made at the end of input is handed on as a line first; the end itself is reported by
      // the next call.
      if (made == 0) {
        return status;
      }
    } else if (status != read_status::line) {
      return status;
    } else {
      std::string_view bytes(in.undecoded.data(), in.held_size + received);
      in.held_size = 0;
      if (in.encoding == input_encoding::undecided) {
        bytes.remove_prefix(decide_encoding(in, bytes));
        if (in.encoding == input_encoding::undecided) {
          // Still undecided means at most two bytes, the start of the three-byte UTF-8 mark, so
          // they fit in `held`.
          std::memcpy(in.held.data(), bytes.data(), bytes.size());
          in.held_size = static_cast<std::uint8_t>(bytes.size());
          continue;
        }
      }
      if (in.encoding == input_encoding::utf8) {
        std::memcpy(in.buffer.data(), bytes.data(), bytes.size());
        made = bytes.size();
      } else {
        made = decode_into_buffer(in, bytes);
      }
    }
    // A read may make no text: just a mark, half a unit or a high surrogate. Reading goes on then,
    // because read_line() takes the status line as proof of new bytes and would report an empty
    // line for an input of nothing but a mark.
    if (made > 0) {
      in.next = in.buffer.data();
      in.end = in.next + made;
      return read_status::line;
    }
  }
}

}  // namespace

void open_reader(line_reader& in, int fd) {
  reset(in);
  in.fd = fd;
  in.memory = {};
}

void open_reader(line_reader& in, std::string_view text) {
  reset(in);
  in.fd = -1;
  in.memory = text;
}

failure read_failure(const line_reader& in) {
  if (!in.failed) {
    return {};
  }
  return {"cannot read standard input", in.error};
}

read_status refill(line_reader& in, output_channel& out) {
  // With the output lost, a prompt may never have been shown, so the input counts as ended and
  // nothing waits for an answer.
  if (!flush(out)) {
    return read_status::ended;
  }
  // Once the encoding is known to be UTF-8, reads skip `undecoded` and go straight into the line
  // buffer.
  if (in.encoding != input_encoding::utf8) {
    return refill_undecoded(in);
  }
  std::size_t received = 0;
  // This overwrites the line buffer, so refill() may be called only when `next` has reached `end`,
  // as read_line() does.
  const read_status status =
      take_input(in, in.buffer.data(), in.buffer.size(), received);
  if (status == read_status::line) {
    in.next = in.buffer.data();
    in.end = in.next + received;
  }
  return status;
}

}  // namespace passmint
