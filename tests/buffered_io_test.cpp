// SPDX-License-Identifier: ISC
#include "io/buffered_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transcripts.h"

namespace passmint {
namespace {

struct encoding_case {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // as UTF-8, without their line ends
};

// Every line of `in` until the input ends.
std::vector<std::string> read_lines(line_reader& in) {
  const auto out = std::make_unique<output_channel>();
  std::array<char, 16> no_output{};
  open_writer(*out, no_output);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    if (read_line(in, *out, [&line](std::string_view bytes) {
          line.append(bytes);
        }) != read_status::line) {
      return lines;
    }
    lines.push_back(line);
  }
}

// The input one byte per read: every mark, unit and surrogate pair split.
std::vector<std::string> read_lines_bytewise(std::string_view input) {
  std::array<int, 2> ends{};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()), 0);
  for (const char byte : input) {
    EXPECT_EQ(send(ends[1], &byte, 1, 0), 1);
  }
  close(ends[1]);
  const auto in = std::make_unique<line_reader>();
  open_reader(*in, ends[0]);
  std::vector<std::string> lines = read_lines(*in);
  close(ends[0]);
  return lines;
}

std::string utf16le(std::u16string_view text) {
  return transcript::utf16(text, /*little_endian=*/true);
}

std::string utf16be(std::u16string_view text) {
  return transcript::utf16(text, /*little_endian=*/false);
}

const std::string utf8_mark = "\xEF\xBB\xBF";
const std::string utf16le_mark = "\xFF\xFE";
const std::string utf16be_mark = "\xFE\xFF";

TEST(LineReader, ReadsWhatAByteOrderMarkAnnounces) {
  const encoding_case cases[] = {
      {"no_mark", "12\nn\n", {"12", "n"}},
      {"utf8_mark_skipped", utf8_mark + "12\nn\n", {"12", "n"}},
      {"utf16le", utf16le_mark + utf16le(u"12\r\nn\r\n"), {"12", "n"}},
      {"utf16be", utf16be_mark + utf16be(u"12\nN"), {"12", "N"}},
      {"utf16le_other_scripts",
       utf16le_mark + utf16le(u"\u0661\u0662\u3000\n\U0001D7D9\n"),
       {"\u0661\u0662\u3000", "\U0001D7D9"}},
      // Only at the very start: later, a mark is an ordinary character.
      {"utf8_mark_later", "12\n" + utf8_mark + "n\n", {"12", utf8_mark + "n"}},
      {"utf16_mark_after_utf8_mark",
       utf8_mark + utf16le_mark + "\n",
       {utf16le_mark}},
      {"utf16le_mark_later",
       utf16le_mark + utf16le(u"9\n\ufeffn\n"),
       {"9", "\ufeffn"}},
      // What cannot be a mark any more is text.
      {"mark_cut_short", "\xEF\xBB", {"\xEF\xBB"}},
      {"mark_cut_short_then_text",
       "\xEF"
       "A\n",
       {"\xEF"
        "A"}},
      {"mark_only", utf8_mark, {}},
      {"utf16_mark_only", utf16le_mark, {}},
      // Half a unit or half a surrogate pair at the end is U+FFFD.
      {"odd_byte_at_end", utf16le_mark + utf16le(u"12") + "1", {"12\ufffd"}},
      {"lone_high_surrogate_at_end",
       utf16le_mark + utf16le(u"12\xD835"),
       {"12\ufffd"}},
      {"lone_low_surrogate",
       utf16be_mark + utf16be(u"1\xDC00"
                              u"2\n"),
       {"1\ufffd"
        "2"}},
  };
  for (const encoding_case& c : cases) {
    const auto in = std::make_unique<line_reader>();
    open_reader(*in, c.input);
    EXPECT_EQ(read_lines(*in), c.lines) << c.name << ", whole";
    EXPECT_EQ(read_lines_bytewise(c.input), c.lines) << c.name << ", bytewise";
  }
}

// Far more UTF-16 than one read takes: nothing lost or doubled at the
// seams between reads, whatever the encoding's bytes per character.
TEST(LineReader, DecodesLongUtf16InputAcrossReads) {
  std::u16string line;
  while (line.size() < 3 * undecoded_buffer_size) {
    line += u"7\u0667\U0001D7D7";
  }
  std::string expected;
  for (std::size_t i = 0; i < line.size() / 4; ++i) {
    expected += "7\u0667\U0001D7D7";
  }
  const std::string input = utf16le_mark + utf16le(line + u"\n");
  const auto in = std::make_unique<line_reader>();
  open_reader(*in, input);
  EXPECT_EQ(read_lines(*in), std::vector<std::string>{expected});
}

}  // namespace
}  // namespace passmint
