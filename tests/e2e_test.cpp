// SPDX-License-Identifier: ISC
// Runs the built passmint program as its own process and checks whole
// transcripts and how the process ends: through pipes as a script would use
// it, and through a pseudo-terminal as a person at a keyboard would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "process_harness.h"

namespace passmint::e2e {
namespace {

// What the program says, byte for byte. Refusals and the farewell are
// whole lines; prompts and the repeat question leave the cursor after them.
constexpr std::string_view length_prompt =
    "how many character's for the password between 6 to 50 ? :  ";
constexpr std::string_view below_minimum_refusal =
    "you need at least 6 character's\n";
constexpr std::string_view above_maximum_refusal =
    "you can have at most 50 characters\n";
constexpr std::string_view reentry_prompt = "please enter a number again:  ";
constexpr std::string_view not_a_number_refusal = "please enter numbers only\n";
constexpr std::string_view after_not_a_number_prompt =
    "how many characters for the password? :  ";
constexpr std::string_view password_label = "Your password is :   ";
constexpr std::string_view repeat_question =
    "-> do you want to perform another password? (y/n)";
constexpr std::string_view farewell = "program exited\n";
constexpr std::string_view line_end = "\n";

// Stands for each password in a transcript once the password is checked.
constexpr std::string_view password_stand_in = "<password>";

constexpr std::string_view punctuation_marks =
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
static_assert(punctuation_marks.size() == 32);

constexpr char ctrl_c = '\x03';
constexpr char ctrl_d = '\x04';
constexpr char carriage_return = '\r';
constexpr char newline = '\n';
constexpr std::string_view echoed_interrupt = "^C";

constexpr std::size_t mebibyte = std::size_t{1} << 20U;
constexpr std::size_t long_line_size = 100 * mebibyte;
constexpr long long endless_input_read =
    256LL * static_cast<long long>(mebibyte);

// Peak resident memory a run may reach whatever its input. The program
// itself needs little over 1 MiB; AddressSanitizer's shadow memory makes
// that about 8, yet a bound far under the long line's size still catches a
// line that is kept whole.
constexpr long memory_bound_kib =
    PASSMINT_SANITIZED != 0 ? 32 * 1024 : 8 * 1024;

std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text.append(part);
  }
  return text;
}

// From an accepted length to the repeat question.
const std::string password_block = join(
    {line_end, password_label, password_stand_in, "\n\n", repeat_question});

std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) {
    result.append(text);
  }
  return result;
}

// Exactly `length` distinct characters, each a letter, a digit or ASCII
// punctuation, with every one of those four classes present.
void expect_strong_password(std::string_view password, std::size_t length) {
  EXPECT_EQ(password.size(), length) << password;
  std::string sorted(password);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
      << "a character repeats in " << password;
  std::array<bool, 4> seen{};
  for (const char c : password) {
    if (c >= 'a' && c <= 'z') {
      seen[0] = true;
    } else if (c >= 'A' && c <= 'Z') {
      seen[1] = true;
    } else if (c >= '0' && c <= '9') {
      seen[2] = true;
    } else if (punctuation_marks.find(c) != std::string_view::npos) {
      seen[3] = true;
    } else {
      ADD_FAILURE() << "unexpected character in " << password;
    }
  }
  EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true}))
      << "a character class is missing from " << password;
}

// Checks every password in `transcript` against the lengths asked for, in
// order, and returns the transcript with each password replaced by the
// stand-in. A password runs from its label to the line end, which on a
// terminal starts with CR.
std::string check_passwords(std::string_view transcript,
                            const std::vector<std::size_t>& lengths) {
  constexpr std::string_view line_end_bytes = "\r\n";
  std::string masked;
  std::size_t count = 0;
  std::size_t from = 0;
  for (std::size_t at = transcript.find(password_label);
       at != std::string_view::npos;
       at = transcript.find(password_label, from)) {
    const std::size_t start = at + password_label.size();
    const std::size_t stop = std::min(
        transcript.find_first_of(line_end_bytes, start), transcript.size());
    if (count < lengths.size()) {
      expect_strong_password(transcript.substr(start, stop - start),
                             lengths[count]);
    }
    ++count;
    masked.append(transcript.substr(from, start - from));
    masked.append(password_stand_in);
    from = stop;
  }
  masked.append(transcript.substr(from));
  EXPECT_EQ(count, lengths.size()) << "passwords in the transcript";
  return masked;
}

// Names a parameterized case after its `name` field, in test names and in
// failure messages alike.
template <typename Case>
std::string param_name(const testing::TestParamInfo<Case>& param) {
  return std::string(param.param.name);
}

template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string exited_normally = describe_status(0);

std::string killed_by(int signal_number) {
  return "killed by signal " + std::to_string(signal_number);
}

// --- whole conversations through pipes ---

struct transcript_case {
  std::string name;
  std::string input;
  std::string expected;              // passwords replaced by the stand-in
  std::vector<std::size_t> lengths;  // of the passwords, in order
};

// How the input reaches the program: all at once, or one byte per read, so
// that every line end, CR LF pair and UTF-8 sequence is split across reads.
enum class delivery { whole, bytewise };

// Long inputs are left to the whole delivery: a byte per read is about the
// seams, not about volume.
constexpr std::size_t bytewise_input_limit = 256;

struct delivered_case {
  transcript_case conversation;
  delivery how;
};

std::vector<delivered_case> both_deliveries(
    const std::vector<transcript_case>& cases) {
  std::vector<delivered_case> result;
  for (const transcript_case& c : cases) {
    result.push_back({c, delivery::whole});
    if (c.input.size() <= bytewise_input_limit) {
      result.push_back({c, delivery::bytewise});
    }
  }
  return result;
}

void PrintTo(const delivered_case& c, std::ostream* out) {
  *out << c.conversation.name;
}

std::string case_name(const testing::TestParamInfo<delivered_case>& info) {
  return info.param.conversation.name +
         (info.param.how == delivery::whole ? "_whole" : "_bytewise");
}

// Feeds the input a byte at a time, each only once the program has read the
// one before, as /proc's count of the bytes it read shows.
run_result run_bytewise(std::string_view input) {
  child_process child = start_program({});
  run_result result;
  // The first prompt is flushed just before the first read, so from here on
  // the count grows only by what this loop feeds.
  EXPECT_TRUE(read_until(child.output, result.output, length_prompt));
  const long long start = bytes_read(child.pid);
  for (std::size_t i = 0; i < input.size(); ++i) {
    EXPECT_TRUE(write_all(child.input, input.substr(i, 1)));
    EXPECT_TRUE(
        wait_until_read(child.pid, start + static_cast<long long>(i) + 1))
        << "byte " << i << " was never read";
  }
  close(std::exchange(child.input, -1));
  EXPECT_TRUE(read_to_end(child.output, result.output));
  EXPECT_TRUE(read_to_end(child.errors, result.errors));
  result.status = finish(child);
  return result;
}

class Conversation : public testing::TestWithParam<delivered_case> {};

TEST_P(Conversation, TranscriptAndExitStatusAreExact) {
  const auto& [c, how] = GetParam();
  const run_result run =
      how == delivery::whole ? run_program(c.input) : run_bytewise(c.input);
  EXPECT_EQ(check_passwords(run.output, c.lengths), c.expected);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(describe_status(run.status), exited_normally);
}

std::vector<transcript_case> conversations() {
  const std::string& block = password_block;
  return {
      {"refusals_then_password",
       "5\nabc\n12\nn\n",
       join({length_prompt, below_minimum_refusal, reentry_prompt,
             not_a_number_refusal, after_not_a_number_prompt, block, farewell}),
       {12}},
      {"zero_and_negative",
       "0\n-3\n8\nN\n",
       join({length_prompt, below_minimum_refusal, reentry_prompt,
             below_minimum_refusal, reentry_prompt, block, farewell}),
       {8}},
      {"above_maximum",
       "51\n7\nn\n",
       join({length_prompt, above_maximum_refusal, reentry_prompt, block,
             farewell}),
       {7}},
      {"shortest_and_longest",
       "6\ny\n50\nn\n",
       join({length_prompt, block, length_prompt, block, farewell}),
       {6, 50}},
      {"spaces_around_number",
       " 8 \nn\n",
       join({length_prompt, block, farewell}),
       {8}},
      // Only exactly "n" or "N" ends the run; anything else asks again.
      {"repeat_answers_other_than_n",
       "6\nno\n6\nY\n6\n\n6\n n\n6\nn \n6\ny\n6\nN\n",
       join({length_prompt, repeated(join({block, length_prompt}), 6), block,
             farewell}),
       {6, 6, 6, 6, 6, 6, 6}},
      {"crlf_line_ends",
       "5\r\nabc\r\n9\r\nn\r\n",
       join({length_prompt, below_minimum_refusal, reentry_prompt,
             not_a_number_refusal, after_not_a_number_prompt, block, farewell}),
       {9}},
      {"last_line_without_line_end",
       "9\nn",
       join({length_prompt, block, farewell}),
       {9}},
      // A CR belongs to the line end only right before LF: "n\r" is not "n".
      {"carriage_return_before_end_of_input",
       "9\nn\r",
       join({length_prompt, block, length_prompt, line_end}),
       {9}},
      {"end_of_input_at_length_prompt",
       "",
       join({length_prompt, line_end}),
       {}},
      {"end_of_input_after_not_a_number",
       "abc\n",
       join({length_prompt, not_a_number_refusal, after_not_a_number_prompt,
             line_end}),
       {}},
      // Refused like a non-number and asked once more; that read ends too.
      {"end_of_input_at_reentry_prompt",
       "5\n",
       join({length_prompt, below_minimum_refusal, reentry_prompt,
             not_a_number_refusal, after_not_a_number_prompt, line_end}),
       {}},
      {"end_of_input_at_repeat_question",
       "8\n",
       join({length_prompt, block, line_end}),
       {8}},
      {"end_of_input_ends_unfinished_answer",
       "abc\n8",
       join({length_prompt, not_a_number_refusal, after_not_a_number_prompt,
             block, line_end}),
       {8}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipes, Conversation,
                         testing::ValuesIn(both_deliveries(conversations())),
                         case_name);

// --- what counts as a number ---

enum class verdict { accepted, below, above, not_a_number };

struct number_case {
  const char* name;
  std::string answer;
  verdict expected;
  std::size_t length = 0;  // when accepted
};

// A one-answer conversation: the answer, then end of input.
transcript_case answered(const number_case& c) {
  const std::string refused_twice =
      join({reentry_prompt, not_a_number_refusal, after_not_a_number_prompt});
  std::string expected(length_prompt);
  std::vector<std::size_t> lengths;
  switch (c.expected) {
    case verdict::accepted:
      expected += password_block;
      lengths.push_back(c.length);
      break;
    case verdict::below:
      expected += join({below_minimum_refusal, refused_twice});
      break;
    case verdict::above:
      expected += join({above_maximum_refusal, refused_twice});
      break;
    case verdict::not_a_number:
      expected += join({not_a_number_refusal, after_not_a_number_prompt});
      break;
  }
  expected += line_end;
  return {c.name, c.answer + "\n", expected, lengths};
}

std::vector<transcript_case> number_forms() {
  const std::string many_nines(10000, '9');
  const std::vector<number_case> cases = {
      {"leading_zeros", "007", verdict::accepted, 7},
      {"plus_sign", "+9", verdict::accepted, 9},
      {"underscore_between_digits", "1_2", verdict::accepted, 12},
      {"arabic_indic_digits", "\u0661\u0662", verdict::accepted, 12},
      {"devanagari_digits", "\u096a\u0968", verdict::accepted, 42},
      {"fullwidth_digits", "\uff12\uff10", verdict::accepted, 20},
      {"mixed_scripts", "1\u0666", verdict::accepted, 16},
      {"unicode_white_space", "\u00a0\u30009\u2003", verdict::accepted, 9},
      {"minus_zero", "-0", verdict::below},
      {"negative", "-8", verdict::below},
      {"ten_thousand_digits", many_nines, verdict::above},
      {"negative_ten_thousand_digits", "-" + many_nines, verdict::below},
      {"double_underscore", "1__2", verdict::not_a_number},
      {"leading_underscore", "_12", verdict::not_a_number},
      {"trailing_underscore", "12_", verdict::not_a_number},
      {"empty_line", "", verdict::not_a_number},
      {"sign_alone", "-", verdict::not_a_number},
      {"space_after_sign", "- 8", verdict::not_a_number},
      {"two_numbers", "8 9", verdict::not_a_number},
      {"decimal_point", "8.0", verdict::not_a_number},
      {"superscript_digits", "\u00b9\u00b2", verdict::not_a_number},
      {"invalid_byte", "1\xff", verdict::not_a_number},
      {"overlong_encoding", "1\xc0\xb9", verdict::not_a_number},
      {"truncated_sequence", "12\xd9", verdict::not_a_number},
  };
  std::vector<transcript_case> result;
  result.reserve(std::size(cases));
  for (const number_case& c : cases) {
    result.push_back(answered(c));
  }
  return result;
}

INSTANTIATE_TEST_SUITE_P(NumberForms, Conversation,
                         testing::ValuesIn(both_deliveries(number_forms())),
                         case_name);

// --- failures of the system around the program ---

// How a run's surroundings fail. Each case runs the program as its own
// process; the harness kills one that outlives its patience, so a fault
// that makes the program loop shows as a kill, not as a hung test.
enum class surroundings {
  failing_call,         // a system call fails (a seccomp filter)
  input_closed,         // passmint <&-
  input_directory,      // passmint < /
  input_write_only,     // passmint 0>file
  output_closed,        // passmint >&-
  output_full,          // passmint > /dev/full
  output_reader_gone,   // passmint | (a reader that has gone)
  output_size_limited,  // ulimit -f: the output file may not grow
};

struct fault_case {
  const char* name;
  surroundings setting;
  std::string_view input;
  std::string_view output;      // standard output, exactly, when it is a pipe
  std::string_view error_line;  // all of standard error
  injected_fault call{};        // for failing_call
};

constexpr rlim_t output_size_limit = 100;  // bytes

// A scratch file that is removed when the value goes away.
struct scratch_file {
  std::string path = "/tmp/passmint-e2e-XXXXXX";
  scratch_file() {
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0) << path;
    close(fd);
  }
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;
  ~scratch_file() { unlink(path.c_str()); }
};

launch_options options_for(const fault_case& c, const scratch_file& file) {
  launch_options options;
  switch (c.setting) {
    case surroundings::failing_call:
      options.fault = c.call;
      break;
    case surroundings::input_closed:
      options.input_closed = true;
      break;
    case surroundings::input_directory:
      options.input_file = "/";
      break;
    case surroundings::input_write_only:
      options.input_file = file.path.c_str();
      options.input_flags = O_WRONLY;
      break;
    case surroundings::output_closed:
      options.output_closed = true;
      break;
    case surroundings::output_full:
      options.output_file = "/dev/full";
      break;
    case surroundings::output_reader_gone:
      options.output_reader_gone = true;
      break;
    case surroundings::output_size_limited:
      options.output_file = file.path.c_str();
      options.limit = resource_limit{RLIMIT_FSIZE, output_size_limit};
      break;
  }
  return options;
}

class Fault : public testing::TestWithParam<fault_case> {};

// The run ends with status 1 and one line on standard error saying what
// failed, and nothing the program writes after the fault reaches the user:
// no prompt after a failed read, no password without entropy.
TEST_P(Fault, EndsWithStatusOneAndOneLineOnStandardError) {
  const fault_case& c = GetParam();
  const scratch_file file;
  const run_result run = run_program(c.input, options_for(c, file));
  EXPECT_EQ(describe_status(run.status), "exited with 1");
  EXPECT_EQ(run.errors, c.error_line);
  EXPECT_EQ(run.output, c.output);
  if (c.setting == surroundings::output_size_limited) {
    // What fitted under the limit, cut off there: no later byte.
    std::ifstream written(file.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text.size(), output_size_limit);
    EXPECT_TRUE(text.starts_with(length_prompt)) << text;
  }
}

constexpr std::string_view no_entropy =
    "passmint: cannot read the operating system's entropy source: ";
constexpr std::string_view cannot_read =
    "passmint: cannot read standard input: ";
constexpr std::string_view cannot_write =
    "passmint: cannot write to standard output: ";

// Eight passwords of 24 and a farewell: far more than the size limit.
const std::string many_passwords = repeated("24\ny\n", 8) + "n\n";

// Fault texts built once, for the table's string views to point at.
const std::string read_prompt_then_line_end = join({length_prompt, line_end});
const std::string entropy_enosys =
    join({no_entropy, "Function not implemented\n"});
const std::string entropy_eperm =
    join({no_entropy, "Operation not permitted\n"});
const std::string entropy_eio = join({no_entropy, "Input/output error\n"});
const std::string read_ebadf = join({cannot_read, "Bad file descriptor\n"});
const std::string read_eisdir = join({cannot_read, "Is a directory\n"});
const std::string write_ebadf = join({cannot_write, "Bad file descriptor\n"});
const std::string write_enospc =
    join({cannot_write, "No space left on device\n"});
const std::string write_epipe = join({cannot_write, "Broken pipe\n"});
const std::string write_efbig = join({cannot_write, "File too large\n"});
const std::string write_no_progress =
    join({cannot_write, "no bytes written\n"});

constexpr int standard_output_fd = 1;

INSTANTIATE_TEST_SUITE_P(
    Surroundings, Fault,
    testing::Values(
        fault_case{"getrandom_missing",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_enosys,
                   {SYS_getrandom, ENOSYS}},
        fault_case{"getrandom_denied",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_eperm,
                   {SYS_getrandom, EPERM}},
        fault_case{"getrandom_failing",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_eio,
                   {SYS_getrandom, EIO}},
        fault_case{"input_closed", surroundings::input_closed, "",
                   read_prompt_then_line_end, read_ebadf},
        fault_case{"input_a_directory", surroundings::input_directory, "",
                   read_prompt_then_line_end, read_eisdir},
        fault_case{"input_write_only", surroundings::input_write_only, "",
                   read_prompt_then_line_end, read_ebadf},
        fault_case{"output_closed", surroundings::output_closed, "8\nn\n", "",
                   write_ebadf},
        fault_case{"output_full_no_input", surroundings::output_full, "", "",
                   write_enospc},
        fault_case{"output_full_whole_run", surroundings::output_full, "8\nn\n",
                   "", write_enospc},
        fault_case{"reader_gone_no_input", surroundings::output_reader_gone, "",
                   "", write_epipe},
        fault_case{"reader_gone_whole_run", surroundings::output_reader_gone,
                   "8\nn\n", "", write_epipe},
        fault_case{"output_size_limit", surroundings::output_size_limited,
                   many_passwords, "", write_efbig},
        fault_case{"write_makes_no_progress",
                   surroundings::failing_call,
                   "12\nn\n",
                   "",
                   write_no_progress,
                   {SYS_write, 0, standard_output_fd}}),
    param_name<fault_case>);

// A terminal that hangs up while SIGHUP is ignored (nohup) leaves every
// later read and write failing with EIO: the run ends with status 1, also
// after a refused number, where a failed read is first refused like a
// non-number.
TEST(TerminalHangup, EndsTheRunWithStatusOne) {
  child_process child = start_in_terminal(/*ignore_hangups=*/true);
  std::string transcript;
  ASSERT_TRUE(read_until(child.output, transcript, length_prompt));
  ASSERT_TRUE(write_all(child.input, "5\r"));
  ASSERT_TRUE(read_until(child.output, transcript, reentry_prompt));
  // finish() closes the master side, which hangs the terminal up.
  EXPECT_EQ(describe_status(finish(child)), "exited with 1");
}

// Input from a TCP connection that the other side resets after one answer:
// the next read fails (ECONNRESET) and the one after it finds the end of
// input. The failed read at the re-entry prompt is refused like a
// non-number, and the dialogue goes on to its end, but a run during which
// reading failed does not end as a success.
TEST(ReadFailure, AtTheReentryPromptEndsTheRunWithStatusOne) {
  loopback_connection connection;
  launch_options options;
  options.input_descriptor = connection.program_side;
  child_process child = start_program(options);
  close(std::exchange(connection.program_side, -1));
  std::string transcript;
  ASSERT_TRUE(write_all(connection.test_side, "4\n"));
  ASSERT_TRUE(read_until(child.output, transcript, reentry_prompt));
  connection.reset();
  EXPECT_TRUE(read_to_end(child.output, transcript));
  std::string errors;
  EXPECT_TRUE(read_to_end(child.errors, errors));
  EXPECT_EQ(describe_status(finish(child)), "exited with 1");
  EXPECT_EQ(transcript,
            join({length_prompt, below_minimum_refusal, reentry_prompt,
                  not_a_number_refusal, after_not_a_number_prompt, line_end}));
  EXPECT_EQ(errors,
            "passmint: cannot read standard input: Connection reset by peer\n");
}

// The program's buffers live outside the stack: it runs within a 64 KiB
// stack limit, as small tools such as cat do.
TEST(SmallStack, RunsWithin64KiB) {
  if (PASSMINT_SANITIZED != 0) {
    GTEST_SKIP() << "the sanitizers' runtime needs a larger stack of its own";
  }
  constexpr rlim_t small_stack = rlim_t{64} * 1024;
  launch_options options;
  options.limit = resource_limit{RLIMIT_STACK, small_stack};
  const run_result run = run_program("12\nn\n", options);
  EXPECT_EQ(describe_status(run.status), exited_normally) << run.errors;
  EXPECT_EQ(check_passwords(run.output, {12}),
            join({length_prompt, password_block, farewell}));
  EXPECT_EQ(run.errors, "");
}

// --- memory stays bounded ---

// A 100 MB line, fed while the program reads it, then the rest of the
// conversation once the program has answered the line; the peak memory is
// taken while it waits for that rest.
struct long_line_case {
  const char* name;
  std::string_view before;  // input ahead of the filler
  char filler;              // repeated long_line_size times
  std::string_view after;   // ends the long line
  std::string settled;      // output once the line has been answered
  std::string_view rest;    // input after that
  std::string expected;
  std::vector<std::size_t> lengths;
};

class LongLine : public testing::TestWithParam<long_line_case> {};

// Memory and volume tests skip under a launcher (valgrind, say): its own
// memory would count toward the peak, and it reads 100 MB many times slower.
constexpr const char* skipped_under_launcher =
    "measures the program's own memory over 100 MB of input";

TEST_P(LongLine, IsReadInBoundedMemory) {
  if (has_launcher()) {
    GTEST_SKIP() << skipped_under_launcher;
  }
  const long_line_case& c = GetParam();
  child_process child = start_program({});
  std::string output;
  {
    std::jthread writer([&c, fd = child.input] {
      const std::string chunk(mebibyte, c.filler);
      bool open = write_all(fd, c.before);
      for (std::size_t sent = 0; open && sent < long_line_size;
           sent += chunk.size()) {
        open = write_all(fd, chunk);
      }
      write_all(fd, c.after);
    });
    EXPECT_TRUE(read_until(child.output, output, c.settled)) << output;
  }
  const long peak_kib = peak_resident_kib(child.pid);
  EXPECT_TRUE(write_all(child.input, c.rest));
  close(std::exchange(child.input, -1));
  EXPECT_TRUE(read_to_end(child.output, output));
  EXPECT_EQ(describe_status(finish(child)), exited_normally);
  EXPECT_EQ(check_passwords(output, c.lengths), c.expected);
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, memory_bound_kib);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, LongLine,
    testing::Values(
        // Leading zeros do not count toward the size: this is twelve.
        long_line_case{"leading_zeros",
                       "",
                       '0',
                       "12\n",
                       std::string(repeat_question),
                       "n\n",
                       join({length_prompt, password_block, farewell}),
                       {12}},
        long_line_case{"huge_number",
                       "",
                       '9',
                       "\n",
                       std::string(reentry_prompt),
                       "8\nn\n",
                       join({length_prompt, above_maximum_refusal,
                             reentry_prompt, password_block, farewell}),
                       {8}},
        long_line_case{"repeat_answer",
                       "8\n",
                       'n',
                       "\n",
                       join({repeat_question, length_prompt}),
                       "9\nn\n",
                       join({length_prompt, password_block, length_prompt,
                             password_block, farewell}),
                       {8, 9}}),
    param_name<long_line_case>);

TEST(EndlessInput, WithoutLineEndIsReadInBoundedMemory) {
  if (has_launcher()) {
    GTEST_SKIP() << skipped_under_launcher;
  }
  launch_options options;
  options.input_file = "/dev/zero";
  child_process child = start_program(options);
  std::string output;
  EXPECT_TRUE(read_until(child.output, output, length_prompt));
  EXPECT_TRUE(wait_until_read(child.pid, endless_input_read));
  const long peak_kib = peak_resident_kib(child.pid);
  // Still reading: it must not have ended by itself.
  kill(child.pid, SIGKILL);
  EXPECT_TRUE(read_to_end(child.output, output));
  EXPECT_EQ(describe_status(finish(child)), killed_by(SIGKILL));
  EXPECT_EQ(output, length_prompt);
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, memory_bound_kib);
}

// --- at a terminal ---

// Keys to type, then the output to wait for before the next step; an empty
// wait ends the conversation, reading until the program is gone.
struct keystrokes {
  std::string keys;
  std::string_view wait_for;
};

struct terminal_case {
  const char* name;
  std::vector<keystrokes> steps;
  std::string expected;  // as the program writes it, with LF line ends
  std::vector<std::size_t> lengths;
  std::string ending;
};

// What the screen receives: the terminal writes each LF as CR LF.
std::string as_on_terminal(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == newline) {
      result += carriage_return;
    }
    result += c;
  }
  return result;
}

// The terminal echoes Ctrl-C as "^C" just after it raises SIGINT, so the
// echo may land before or after what the program writes in response; it is
// the terminal's doing, not the program's, and is left out.
std::string without_interrupt_echo(std::string text) {
  for (std::size_t at = text.find(echoed_interrupt); at != std::string::npos;
       at = text.find(echoed_interrupt, at)) {
    text.erase(at, echoed_interrupt.size());
  }
  return text;
}

class Terminal : public testing::TestWithParam<terminal_case> {};

TEST_P(Terminal, KeysGetTheirAnswers) {
  const terminal_case& c = GetParam();
  child_process child = start_in_terminal();
  std::string screen;
  // Each key waits for the program to be waiting: Ctrl-C before the
  // program's handler is in place would kill it without a word, and the
  // terminal discards typed input that the program has not read yet.
  ASSERT_TRUE(read_until(child.output, screen, length_prompt)) << screen;
  for (const keystrokes& step : c.steps) {
    ASSERT_TRUE(write_all(child.input, step.keys));
    if (!step.wait_for.empty()) {
      ASSERT_TRUE(read_until(child.output, screen, step.wait_for)) << screen;
    }
  }
  EXPECT_TRUE(read_to_end(child.output, screen));
  EXPECT_EQ(describe_status(finish(child)), c.ending);
  // Passwords first: one may hold "^" and "C" side by side.
  EXPECT_EQ(without_interrupt_echo(check_passwords(screen, c.lengths)),
            as_on_terminal(c.expected));
}

const std::string interrupt(1, ctrl_c);
const std::string end_of_input(1, ctrl_d);

INSTANTIATE_TEST_SUITE_P(
    Keys, Terminal,
    testing::Values(
        terminal_case{"ctrl_c_at_length_prompt",
                      {{interrupt, ""}},
                      join({length_prompt, line_end}),
                      {},
                      killed_by(SIGINT)},
        terminal_case{"ctrl_c_after_not_a_number",
                      {{"abc\r", after_not_a_number_prompt}, {interrupt, ""}},
                      join({length_prompt, "abc\n", not_a_number_refusal,
                            after_not_a_number_prompt, line_end}),
                      {},
                      killed_by(SIGINT)},
        terminal_case{"ctrl_c_at_repeat_question",
                      {{"8\r", repeat_question}, {interrupt, ""}},
                      join({length_prompt, "8\n", password_block, line_end}),
                      {8},
                      killed_by(SIGINT)},
        // After a refused number Ctrl-C only refuses the answer; the line
        // break keeps the message off the prompt's line.
        terminal_case{"ctrl_c_at_reentry_prompt",
                      {{"5\r", reentry_prompt},
                       {interrupt, after_not_a_number_prompt},
                       {end_of_input, ""}},
                      join({length_prompt, "5\n", below_minimum_refusal,
                            reentry_prompt, line_end, not_a_number_refusal,
                            after_not_a_number_prompt, line_end}),
                      {},
                      exited_normally},
        terminal_case{"ctrl_d_at_length_prompt",
                      {{end_of_input, ""}},
                      join({length_prompt, line_end}),
                      {},
                      exited_normally},
        terminal_case{"ctrl_d_at_reentry_prompt",
                      {{"51\r", reentry_prompt},
                       {end_of_input, after_not_a_number_prompt},
                       {end_of_input, ""}},
                      join({length_prompt, "51\n", above_maximum_refusal,
                            reentry_prompt, line_end, not_a_number_refusal,
                            after_not_a_number_prompt, line_end}),
                      {},
                      exited_normally},
        terminal_case{"ctrl_d_at_repeat_question",
                      {{"8\r", repeat_question}, {end_of_input, ""}},
                      join({length_prompt, "8\n", password_block, line_end}),
                      {8},
                      exited_normally},
        terminal_case{
            "declined",
            {{"8\r", repeat_question}, {"n\r", ""}},
            join({length_prompt, "8\n", password_block, "n\n", farewell}),
            {8},
            exited_normally}),
    param_name<terminal_case>);

}  // namespace
}  // namespace passmint::e2e
