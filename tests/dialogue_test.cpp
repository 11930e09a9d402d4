// SPDX-License-Identifier: ISC
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "test_support.h"

namespace passmint {
namespace {

constexpr std::string_view password_line_start = "Your password is :   ";
constexpr std::string_view password_stand_in = "<password>";

struct transcript {
  std::string text;  // passwords replaced by a stand-in after their checks
  exit_status end;
};

// Runs the dialogue over `input` with a fixed generator. Each password line
// is checked for a sound password of the length that was accepted, and the
// password replaced, so that the rest of the text can be compared whole.
transcript converse(std::string_view input, bool on_terminal = false) {
  auto in = std::make_unique<line_reader>();
  auto out = std::make_unique<output_channel>();
  std::string sink(1U << 20U, '\0');
  open_reader(*in, input);
  open_writer(*out, sink);
  out->is_terminal = on_terminal;
  keystream_generator generator{numbered_key(42)};
  const exit_status end = run_dialogue(*in, *out, generator);
  flush(*out);
  const std::string captured(flushed_text(*out));

  std::string text;
  std::size_t from = 0;
  for (std::size_t at = captured.find(password_line_start);
       at != std::string::npos; at = captured.find(password_line_start, from)) {
    const std::size_t start = at + password_line_start.size();
    const std::size_t stop = captured.find('\n', start);
    const std::string_view password(captured.data() + start, stop - start);
    EXPECT_TRUE(all_distinct(password)) << password;
    EXPECT_EQ(count_classes(password),
              class_counts_for(static_cast<int>(password.size())))
        << password;
    text.append(captured, from, start - from);
    text += password_stand_in;
    text += '[';
    text += std::to_string(password.size());
    text += ']';
    from = stop;
  }
  text.append(captured, from);
  return {text, end};
}

const std::string ask =
    "how many character's for the password between 6 to 50 ? :  ";
const std::string again = "please enter a number again:  ";
const std::string numbers_only =
    "please enter numbers only\nhow many characters for the password? :  ";
const std::string too_few = "you need at least 6 character's\n" + again;
const std::string too_many = "you can have at most 50 characters\n" + again;
const std::string repeat = "-> do you want to perform another password? (y/n)";
const std::string goodbye = "program exited\n";

std::string shown(int n) {
  std::string text = "\nYour password is :   <password>[";
  text += std::to_string(n);
  text += "]\n\n";
  text += repeat;
  return text;
}

TEST(Dialogue, RoadOfOneRequest) {
  const transcript t = converse("12\nn\n");
  EXPECT_EQ(t.text, ask + shown(12) + goodbye);
  EXPECT_EQ(t.end, exit_success);
}

TEST(Dialogue, RefusesUnusableAnswersUntilOneFits) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"5\nabc\n12\nN\n", ask + too_few + numbers_only + shown(12) + goodbye},
      {"0\n-3\n 8 \nn\n", ask + too_few + too_few + shown(8) + goodbye},
      {"\nabc\n6\nn\n", ask + numbers_only + numbers_only + shown(6) + goodbye},
      {"51\n50\nn\n", ask + too_many + shown(50) + goodbye},
      {"abc\n5\n51\n1_2\nn\n",
       ask + numbers_only + too_few + too_many + shown(12) + goodbye},
  };
  for (const auto& c : cases) {
    const transcript t = converse(c.input);
    EXPECT_EQ(t.text, c.expected) << c.input;
    EXPECT_EQ(t.end, exit_success) << c.input;
  }
}

TEST(Dialogue, OnlyExactlyNOrCapitalNEndsTheRun) {
  const transcript t =
      converse("7\nno\n8\nY\n9\n\n10\n n\n11\nn \n12\ny\n13\nN\n");
  EXPECT_EQ(t.text, ask + shown(7) + ask + shown(8) + ask + shown(9) + ask +
                        shown(10) + ask + shown(11) + ask + shown(12) + ask +
                        shown(13) + goodbye);
  EXPECT_EQ(t.end, exit_success);
}

TEST(Dialogue, ReadsWindowsLineEndsAndALastLineWithoutOne) {
  EXPECT_EQ(converse("12\r\nn\r\n").text, ask + shown(12) + goodbye);
  EXPECT_EQ(converse("12\nn").text, ask + shown(12) + goodbye);
  // A CR that is not right before the line's LF stays in the answer.
  EXPECT_EQ(converse("12\nn\r\r\nN\n").text,
            ask + shown(12) + ask + numbers_only + "\n");
}

TEST(Dialogue, EndOfInputAtEachPrompt) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"", ask + "\n"},
      {"abc\n", ask + numbers_only + "\n"},
      {"12\n", ask + shown(12) + "\n"},
      // After a refused number, end of input is answered as a non-number.
      {"5\n", ask + too_few + numbers_only + "\n"},
      {"99\n", ask + too_many + numbers_only + "\n"},
  };
  for (const auto& c : cases) {
    const transcript t = converse(c.input);
    EXPECT_EQ(t.text, c.expected) << c.input;
    EXPECT_EQ(t.end, exit_success) << c.input;
  }
  // On a terminal the refusal starts on a line of its own.
  EXPECT_EQ(converse("5\n", true).text,
            ask + too_few + "\n" + numbers_only + "\n");
}

TEST(Dialogue, LongAnswersAreClassifiedWithoutBeingStored) {
  const std::string long_number = std::string(200000, '0') + "12\n";
  const std::string long_junk = std::string(200000, 'x') + "\n";
  const transcript t = converse(long_junk + long_number + "n\n");
  EXPECT_EQ(t.text, ask + numbers_only + shown(12) + goodbye);
}

TEST(Dialogue, StopsAtTheFirstFailedWrite) {
  auto in = std::make_unique<line_reader>();
  auto out = std::make_unique<output_channel>();
  open_reader(*in, "12\ny\n12\nn\n");
  open_writer(*out, std::span<char>{});
  out->failed = true;  // as after a write error on a full disk
  keystream_generator generator{numbered_key(5)};
  EXPECT_EQ(run_dialogue(*in, *out, generator), exit_failure);
}

}  // namespace
}  // namespace passmint
