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

#include <cerrno>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "number_forms.h"
#include "process_harness.h"
#include "transcripts.h"

namespace passmint::e2e {
namespace {

using transcript::after_not_a_number_prompt;
using transcript::ended;
using transcript::farewell;
using transcript::join;
using transcript::length_prompt;
using transcript::masked;
using transcript::numbers_only;
using transcript::password;
using transcript::reentry_prompt;
using transcript::repeat_question;
using transcript::too_few;
using transcript::too_many;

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

// Names a parameterized case after its `name` field, in test names and in
// failure messages alike.
template <typename Case>
std::string param_name(const testing::TestParamInfo<Case>& param) {
  return std::string(param.param.name);
}

template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string exited_normally = exited_with(0);

// --- whole conversations through pipes ---

// How the input reaches the program: all at once, or one byte per read, so
// that every line end, CR LF pair and UTF-8 sequence is split across reads.
enum class delivery { whole, bytewise };

// Long inputs are left to the whole delivery: a byte per read is about the
// seams, not about volume.
constexpr std::size_t bytewise_input_limit = 256;

struct piped_case {
  transcript::row row;
  delivery how;
};

std::vector<piped_case> both_deliveries(
    const std::vector<transcript::row>& rows) {
  std::vector<piped_case> result;
  for (const transcript::row& row : rows) {
    result.push_back({row, delivery::whole});
    if (row.input.size() <= bytewise_input_limit) {
      result.push_back({row, delivery::bytewise});
    }
  }
  return result;
}

void PrintTo(const piped_case& c, std::ostream* out) { *out << c.row.name; }

std::string case_name(const testing::TestParamInfo<piped_case>& info) {
  return std::string(info.param.row.name) +
         (info.param.how == delivery::whole ? "Whole" : "ByteByByte");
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
  EXPECT_TRUE(read_errors_to_end(child, result.errors));
  result.status = finish(child);
  return result;
}

class Conversation : public testing::TestWithParam<piped_case> {};

TEST_P(Conversation, TranscriptAndExitStatusAreExact) {
  const auto& [row, how] = GetParam();
  if (how == delivery::bytewise) {
    PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("deliveries wait on /proc's count");
  }
  const run_result run =
      how == delivery::whole ? run_program(row.input) : run_bytewise(row.input);
  EXPECT_EQ(masked(run.output), row.expected);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(describe_status(run.status), exited_normally);
}

INSTANTIATE_TEST_SUITE_P(Pipes, Conversation,
                         testing::ValuesIn(both_deliveries(transcript::rows())),
                         case_name);

std::vector<transcript::row> piped_number_forms() {
  std::vector<transcript::row> rows;
  for (const transcript::number_form& form : transcript::number_forms()) {
    if (form.where == transcript::runs::also_as_process) {
      rows.push_back(transcript::answered(form));
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    NumberForms, Conversation,
    testing::ValuesIn(both_deliveries(piped_number_forms())), case_name);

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
  traced_from_start,    // a debugger attached before the program closed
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
    case surroundings::traced_from_start:
      options.trace = tracing::from_start;
      break;
  }
  return options;
}

class Fault : public testing::TestWithParam<fault_case> {};

// The run ends with status 1 and one line on standard error saying what
// failed, and nothing the program writes after the fault reaches the user:
// no prompt after a failed read, no password without entropy.
TEST_P(Fault, EndsWithStatusOneAndOneLineOnStandardError) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("faults caused by seccomp and limits");
  const fault_case& c = GetParam();
  if (c.setting == surroundings::traced_from_start &&
      (has_launcher() || PASSMINT_SANITIZED != 0)) {
    GTEST_SKIP() << "the launcher would be traced, or LeakSanitizer, which "
                    "cannot work under a tracer, would say so";
  }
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
const std::string many_passwords = transcript::repeated("24\ny\n", 8) + "n\n";

// Fault texts built once, for the table's string views to point at.
const std::string read_prompt_then_line_end = join({length_prompt, ended});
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
const std::string traced =
    "passmint: cannot key the generator while another process traces this "
    "one\n";

constexpr int standard_output_fd = 1;

INSTANTIATE_TEST_SUITE_P(
    Surroundings, Fault,
    testing::Values(
        fault_case{"GetrandomMissing",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_enosys,
                   {SYS_getrandom, ENOSYS}},
        fault_case{"GetrandomDenied",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_eperm,
                   {SYS_getrandom, EPERM}},
        fault_case{"GetrandomFailing",
                   surroundings::failing_call,
                   "16\nn\n",
                   "",
                   entropy_eio,
                   {SYS_getrandom, EIO}},
        fault_case{"InputClosed", surroundings::input_closed, "",
                   read_prompt_then_line_end, read_ebadf},
        fault_case{"InputADirectory", surroundings::input_directory, "",
                   read_prompt_then_line_end, read_eisdir},
        fault_case{"InputWriteOnly", surroundings::input_write_only, "",
                   read_prompt_then_line_end, read_ebadf},
        fault_case{"OutputClosed", surroundings::output_closed, "8\nn\n", "",
                   write_ebadf},
        fault_case{"OutputFullNoInput", surroundings::output_full, "", "",
                   write_enospc},
        fault_case{"OutputFullWholeRun", surroundings::output_full, "8\nn\n",
                   "", write_enospc},
        fault_case{"ReaderGoneNoInput", surroundings::output_reader_gone, "",
                   "", write_epipe},
        fault_case{"ReaderGoneWholeRun", surroundings::output_reader_gone,
                   "8\nn\n", "", write_epipe},
        fault_case{"OutputSizeLimit", surroundings::output_size_limited,
                   many_passwords, "", write_efbig},
        fault_case{"WriteMakesNoProgress",
                   surroundings::failing_call,
                   "12\nn\n",
                   "",
                   write_no_progress,
                   {SYS_write, 0, standard_output_fd}},
        // It could read the key from the registers, or change the code.
        fault_case{"TracedFromStart", surroundings::traced_from_start,
                   "16\nn\n", "", traced}),
    param_name<fault_case>);

// A terminal that hangs up while SIGHUP is ignored (nohup) leaves every
// later read and write failing with EIO: the run ends with status 1, also
// after a refused number, where a failed read is first refused like a
// non-number.
TEST(TerminalHangup, EndsTheRunWithStatusOne) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a pseudo-terminal");
  child_process child = start_in_terminal(/*ignore_hangups=*/true);
  std::string screen;
  ASSERT_TRUE(read_until(child.output, screen, length_prompt));
  ASSERT_TRUE(write_all(child.input, "5\r"));
  ASSERT_TRUE(read_until(child.output, screen, reentry_prompt));
  // finish() closes the master side, which hangs the terminal up.
  EXPECT_EQ(describe_status(finish(child)), "exited with 1");
}

// Input from a TCP connection that the other side resets after one answer:
// the next read fails (ECONNRESET) and the one after it finds the end of
// input. The failed read at the re-entry prompt is refused like a
// non-number, and the dialogue goes on to its end, but a run during which
// reading failed does not end as a success.
TEST(ReadFailure, AtTheReentryPromptEndsTheRunWithStatusOne) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a socket as standard input");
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
  EXPECT_TRUE(read_errors_to_end(child, errors));
  EXPECT_EQ(describe_status(finish(child)), "exited with 1");
  EXPECT_EQ(transcript, join({length_prompt, too_few, numbers_only, ended}));
  EXPECT_EQ(errors,
            "passmint: cannot read standard input: Connection reset by peer\n");
}

// The program's buffers live outside the stack: it runs within a 64 KiB
// stack limit, as small tools such as cat do.
TEST(SmallStack, RunsWithin64KiB) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a resource limit");
  if (PASSMINT_SANITIZED != 0) {
    GTEST_SKIP() << "the sanitizers' runtime needs a larger stack of its own";
  }
  constexpr rlim_t small_stack = rlim_t{64} * 1024;
  launch_options options;
  options.limit = resource_limit{RLIMIT_STACK, small_stack};
  const run_result run = run_program("12\nn\n", options);
  EXPECT_EQ(describe_status(run.status), exited_normally) << run.errors;
  EXPECT_EQ(masked(run.output), join({length_prompt, password(12), farewell}));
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
  std::string expected;     // each password as its stand-in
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
  EXPECT_EQ(masked(output), c.expected);
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, memory_bound_kib);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, LongLine,
    testing::Values(
        // Leading zeros do not count toward the size: this is twelve.
        long_line_case{"LeadingZeros", "", '0', "12\n",
                       std::string(repeat_question), "n\n",
                       join({length_prompt, password(12), farewell})},
        long_line_case{"HugeNumber", "", '9', "\n", std::string(reentry_prompt),
                       "8\nn\n",
                       join({length_prompt, too_many, password(8), farewell})},
        long_line_case{"RepeatAnswer", "8\n", 'n', "\n",
                       join({repeat_question, length_prompt}), "9\nn\n",
                       join({length_prompt, password(8), length_prompt,
                             password(9), farewell})}),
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
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a pseudo-terminal");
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
  drop_launcher_notes(screen);
  // Passwords first: one may hold "^" and "C" side by side.
  EXPECT_EQ(without_interrupt_echo(masked(screen)), as_on_terminal(c.expected));
}

const std::string interrupt(1, ctrl_c);
const std::string end_of_input(1, ctrl_d);

INSTANTIATE_TEST_SUITE_P(
    Keys, Terminal,
    testing::Values(
        terminal_case{"CtrlCAtLengthPrompt",
                      {{interrupt, ""}},
                      join({length_prompt, ended}),
                      killed_by(SIGINT)},
        terminal_case{"CtrlCAfterNotANumber",
                      {{"abc\r", after_not_a_number_prompt}, {interrupt, ""}},
                      join({length_prompt, "abc\n", numbers_only, ended}),
                      killed_by(SIGINT)},
        terminal_case{"CtrlCAtRepeatQuestion",
                      {{"8\r", repeat_question}, {interrupt, ""}},
                      join({length_prompt, "8\n", password(8), ended}),
                      killed_by(SIGINT)},
        // After a refused number Ctrl-C only refuses the answer; the line
        // break keeps the message off the prompt's line.
        terminal_case{
            "CtrlCAtReentryPrompt",
            {{"5\r", reentry_prompt},
             {interrupt, after_not_a_number_prompt},
             {end_of_input, ""}},
            join({length_prompt, "5\n", too_few, ended, numbers_only, ended}),
            exited_normally},
        terminal_case{"CtrlDAtLengthPrompt",
                      {{end_of_input, ""}},
                      join({length_prompt, ended}),
                      exited_normally},
        terminal_case{
            "CtrlDAtReentryPrompt",
            {{"51\r", reentry_prompt},
             {end_of_input, after_not_a_number_prompt},
             {end_of_input, ""}},
            join({length_prompt, "51\n", too_many, ended, numbers_only, ended}),
            exited_normally},
        terminal_case{"CtrlDAtRepeatQuestion",
                      {{"8\r", repeat_question}, {end_of_input, ""}},
                      join({length_prompt, "8\n", password(8), ended}),
                      exited_normally},
        terminal_case{
            "Declined",
            {{"8\r", repeat_question}, {"n\r", ""}},
            join({length_prompt, "8\n", password(8), "n\n", farewell}),
            exited_normally}),
    param_name<terminal_case>);

}  // namespace
}  // namespace passmint::e2e
