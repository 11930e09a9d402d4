// SPDX-License-Identifier: ISC
// Runs the whole dialogue on arbitrary standard input, held in memory or
// arriving a few bytes a read, and checks the transcript line by line against
// the dialogue as the user sees it: the prompts and refusals each answer calls
// for, and after every accepted length a password of that length and make-up.

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/password.h"
#include "dialogue/dialogue.h"
#include "fuzz/reference_answer.h"
#include "io/buffered_io.h"
#include "tests/test_support.h"

namespace {

using passmint::answer_kind;

constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';
constexpr std::string_view empty_line = "\n";
constexpr std::string_view separator = " ";
constexpr std::string_view lowercase_no = "n";
constexpr std::string_view uppercase_no = "N";

// The UTF-8 form of a Unicode scalar value, written out bit by bit.
void append_utf8(std::string& text, char32_t c) {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (c < 0x80) {
    text += byte(c);
  } else if (c < 0x800) {
    text += {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    text += {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)),
             byte(0x80 | (c & 0x3F))};
  } else {
    text += {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)),
             byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
  }
}

// Standard input as the dialogue reads it, decoded whole: a UTF-8
// byte-order mark at the start dropped, and input that starts with a UTF-16
// one turned into UTF-8, an unpaired surrogate or a last odd byte becoming
// U+FFFD. Everything else is read as it is.
std::string as_read(std::string_view input) {
  constexpr char32_t replacement = U'\xfffd';
  if (input.starts_with("\xEF\xBB\xBF")) {
    return std::string(input.substr(3));
  }
  const bool little = input.starts_with("\xFF\xFE");
  if (!little && !input.starts_with("\xFE\xFF")) {
    return std::string(input);
  }
  std::vector<char16_t> units;
  for (std::size_t at = 2; at + 1 < input.size(); at += 2) {
    const auto first = static_cast<unsigned char>(input[at]);
    const auto second = static_cast<unsigned char>(input[at + 1]);
    units.push_back(static_cast<char16_t>(little ? first + 256 * second
                                                 : 256 * first + second));
  }
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    const bool low = unit >= 0xDC00 && unit < 0xE000;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      append_utf8(text, 0x10000 + (char32_t{unit} - 0xD800) * 0x400 +
                            (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else {
      append_utf8(text, high || low ? replacement : char32_t{unit});
    }
  }
  if (input.size() % 2 != 0) {
    append_utf8(text, replacement);
  }
  return text;
}

// Splits standard input into the lines the dialogue reads: each ends at LF,
// which takes one CR just before it along; a last line without LF keeps all
// its bytes.
struct line_splitter {
  std::string_view rest;

  std::optional<std::string_view> next() {
    if (rest.empty()) {
      return std::nullopt;
    }
    const std::size_t end = rest.find(line_feed);
    if (end == std::string_view::npos) {
      const std::string_view line = rest;
      rest = {};
      return line;
    }
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!line.empty() && line.back() == carriage_return) {
      line.remove_suffix(1);
    }
    return line;
  }
};

[[noreturn]] void fail(std::string_view what, std::size_t offset) {
  std::fprintf(stderr, "dialogue transcript: %.*s at byte %zu\n",
               static_cast<int>(what.size()), what.data(), offset);
  std::abort();
}

// Walks the transcript, expecting each piece of text in turn.
struct transcript_cursor {
  std::string_view text;
  std::size_t offset = 0;

  void expect(std::string_view piece) {
    if (text.substr(offset, piece.size()) != piece) {
      fail("unexpected text", offset);
    }
    offset += piece.size();
  }

  void expect_line(std::string_view piece) {
    expect(piece);
    expect(empty_line);
  }

  // The rest of the current line, which must end with a line end.
  std::string_view take_line() {
    const std::size_t end = text.find(line_feed, offset);
    if (end == std::string_view::npos) {
      fail("unterminated line", offset);
    }
    const std::string_view line = text.substr(offset, end - offset);
    offset = end + 1;
    return line;
  }
};

void check_password(std::string_view password, int length, std::size_t offset) {
  if (password.size() != static_cast<std::size_t>(length)) {
    fail("password of the wrong length", offset);
  }
  const std::string_view flaw = passmint::password_flaw(password);
  if (!flaw.empty()) {
    fail(flaw, offset);
  }
}

// The transcript the dialogue must produce for `input`, with each password
// checked rather than compared.
void check_transcript(std::string_view input, std::string_view transcript) {
  const std::string text = as_read(input);
  line_splitter lines{text};
  transcript_cursor cursor{transcript};
  std::string_view prompt = passmint::length_prompt;
  for (;;) {
    cursor.expect(prompt);
    const std::optional<std::string_view> answer = lines.next();
    if (!answer) {
      if (prompt == passmint::reentry_prompt) {
        cursor.expect_line(passmint::not_a_number_refusal);
        prompt = passmint::after_not_a_number_prompt;
        continue;
      }
      cursor.expect(empty_line);
      break;
    }
    const passmint::length_verdict verdict =
        passmint::fuzzing::reference_verdict(*answer);
    switch (verdict.kind) {
      case answer_kind::not_a_number:
        cursor.expect_line(passmint::not_a_number_refusal);
        prompt = passmint::after_not_a_number_prompt;
        continue;
      case answer_kind::below_minimum:
        cursor.expect_line(passmint::below_minimum_refusal);
        prompt = passmint::reentry_prompt;
        continue;
      case answer_kind::above_maximum:
        cursor.expect_line(passmint::above_maximum_refusal);
        prompt = passmint::reentry_prompt;
        continue;
      case answer_kind::accepted:
        break;
    }
    cursor.expect(empty_line);
    cursor.expect(passmint::password_label);
    cursor.expect(separator);
    const std::size_t password_offset = cursor.offset;
    check_password(cursor.take_line(), verdict.length, password_offset);
    cursor.expect(empty_line);
    cursor.expect(passmint::repeat_question);
    const std::optional<std::string_view> again = lines.next();
    if (!again) {
      cursor.expect(empty_line);
      break;
    }
    if (*again == lowercase_no || *again == uppercase_no) {
      cursor.expect_line(passmint::farewell);
      if (cursor.offset != transcript.size()) {
        fail("text after the farewell", cursor.offset);
      }
      return;
    }
    prompt = passmint::length_prompt;
  }
  if (cursor.offset != transcript.size()) {
    fail("text after the end of input", cursor.offset);
  }
}

// Sends `input` as packets of 1 to 8 bytes, sizes drawn from `seed`, on a
// socket whose reads return one packet each. Past two dozen packets the
// rest goes as one, which keeps the socket's buffer from filling up.
void send_in_pieces(int socket, std::string_view input, std::uint8_t seed) {
  constexpr int most_pieces = 24;
  constexpr std::uint32_t largest_piece = 8;
  std::uint32_t state = seed;
  for (int piece = 0; !input.empty(); ++piece) {
    state = state * 1103515245U + 12345U;  // a plain linear congruence
    const std::size_t wanted = piece < most_pieces
                                   ? (state >> 16U) % largest_piece + 1U
                                   : input.size();
    const std::size_t taken = wanted < input.size() ? wanted : input.size();
    if (send(socket, input.data(), taken, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(taken)) {
      fail("cannot queue the input", 0);
    }
    input.remove_prefix(taken);
  }
}

// The reader and the output each hold a large buffer: kept off the stack.
struct console {
  passmint::line_reader in;
  passmint::output_channel out;
  // Each input byte can at most end a line answered by a refusal and a
  // prompt, under 100 bytes: room for inputs far longer than the 1 KiB the
  // fuzzer is run with. Overflowing it would end the dialogue as a failed
  // write, which the transcript check reports.
  std::array<char, 1U << 20U> transcript;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const auto the_console = std::make_unique<console>();
  if (size == 0) {
    return 0;
  }
  // The first byte picks how standard input arrives: zero for all of it in
  // memory at once, anything else for reads of a few bytes each, so that
  // line ends and CR LF pairs fall across reads.
  const std::uint8_t arrival = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1,
                               size - 1);

  console& io = *the_console;
  std::array<int, 2> ends{-1, -1};
  if (arrival == 0) {
    passmint::open_reader(io.in, input);
  } else {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()) != 0) {
      fail("no socket pair", 0);
    }
    send_in_pieces(ends[1], input, arrival);
    close(ends[1]);
    passmint::open_reader(io.in, ends[0]);
  }
  passmint::open_writer(io.out, io.transcript);

  passmint::keystream_generator generator{
      passmint::numbered_key(static_cast<std::uint64_t>(size))};
  const passmint::outcome end =
      passmint::run_dialogue(io.in, io.out, generator);
  const std::string_view transcript = passmint::flushed_text(io.out);
  if (ends[0] >= 0) {
    close(ends[0]);
  }

  check_transcript(input, transcript);
  if (end.end != passmint::run_end::succeeded) {
    fail("the dialogue ended for the wrong reason", transcript.size());
  }
  return 0;
}
