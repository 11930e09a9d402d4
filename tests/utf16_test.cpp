// SPDX-License-Identifier: ISC
#include "text/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace passmint {
namespace {

struct console_case {
  const char* name;
  std::vector<std::u16string> reads;  // what successive console reads return
  std::string text;                   // the UTF-8 handed on before any end
  bool ends = false;                  // whether a read was the end of input
};

// Decodes the reads in turn, stopping at an end of input as the program
// does at that prompt.
void expect_console_text(const console_case& c) {
  console_decoder decoder;
  std::string text;
  bool ended = false;
  for (const std::u16string& read : c.reads) {
    std::string out(utf8_bytes_per_unit * (read.size() + 1), '\0');
    std::size_t written = 0;
    if (decode_console_read(decoder, read, out.data(), written) ==
        console_text::end_of_input) {
      ended = true;
      break;
    }
    text.append(out, 0, written);
  }
  EXPECT_EQ(text, c.text) << c.name;
  EXPECT_EQ(ended, c.ends) << c.name;
}

TEST(Utf16Console, TurnsConsoleReadsIntoUtf8AndFindsTheEndOfInput) {
  const console_case cases[] = {
      {"plain_line", {u"12\r\n"}, "12\r\n"},
      // Digits and white space of other scripts arrive as typed.
      {"arabic_indic_digits", {u"\u0661\u0662\r\n"}, "\u0661\u0662\r\n"},
      {"ideographic_space", {u"\u30008\u3000\r\n"}, "\u30008\u3000\r\n"},
      // Ctrl-Z ends input only where a line starts, at any prompt.
      {"ctrl_z_at_first_line", {u"\x1a\r\n"}, "", true},
      {"ctrl_z_after_a_line", {u"5\r\n", u"\x1a\r\n"}, "5\r\n", true},
      {"ctrl_z_then_more_on_its_line",
       {u"\x1a"
        u"12\r\n"},
       "",
       true},
      {"ctrl_z_inside_a_line", {u"1\x1a\r\n"}, "1\x1a\r\n"},
      {"ctrl_z_after_a_line_read_in_parts",
       {u"12", u"3\r\n", u"\x1a\r\n"},
       "123\r\n",
       true},
      {"ctrl_z_continuing_a_line_read_in_parts",
       {u"12", u"\x1a\r\n"},
       "12\x1a\r\n"},
      // A surrogate pair, whole or split between two reads.
      {"surrogate_pair",
       {u"\U0001D7CF\U0001D7D0\r\n"},
       "\U0001D7CF\U0001D7D0\r\n"},
      {"surrogate_pair_split",
       {std::u16string(1, u'\xD835'), u"\xDFCF\r\n"},
       "\U0001D7CF\r\n"},
      // Unpaired surrogates become U+FFFD, which no answer accepts.
      {"lone_high_surrogate",
       {std::u16string(1, u'\xD835'), u"8\r\n"},
       "\uFFFD8\r\n"},
      {"lone_low_surrogate", {std::u16string(1, u'\xDFCF') + u"8"}, "\uFFFD8"},
  };
  for (const console_case& c : cases) {
    expect_console_text(c);
  }
}

TEST(Utf16Console, AnInterruptStartsAFreshLine) {
  console_decoder decoder;
  std::string out(utf8_bytes_per_unit * 4, '\0');
  std::size_t written = 0;
  decode_console_read(decoder, u"12", out.data(), written);
  EXPECT_FALSE(decoder.at_line_start);
  reset(decoder);
  EXPECT_EQ(decode_console_read(decoder, u"\x1a\r\n", out.data(), written),
            console_text::end_of_input);
}

}  // namespace
}  // namespace passmint
