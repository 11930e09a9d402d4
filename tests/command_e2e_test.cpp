// SPDX-License-Identifier: ISC
// Runs the built program as a command, the way scripts use it: arguments in,
// passwords or a usage error out, and the exit status. The table runs
// against the Linux program and, under Wine, against passmint.exe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/command_line.h"
#include "composition/rule.h"
#include "composition/word_list_reader.h"
#include "process_harness.h"
#include "rule_reference.h"
#include "test_support.h"
#include "word_list_fixtures.h"

namespace passmint::e2e {
namespace {

const std::string exited_normally = exited_with(0);

// What a run must write on standard output.
enum class output_kind {
  passwords,    // `count` lines, each a password of `length`
  passphrases,  // `count` lines, each a passphrase of `passphrase`
  help,         // the usage text, exactly
  version,      // "passmint X.Y.Z" and a line of library versions
  nothing,
};

struct command_case {
  const char* name;
  std::vector<std::string> arguments;
  output_kind output;
  std::string errors;  // standard error, exactly
  std::string status;  // as describe_status gives it
  int length = 0;
  std::size_t count = 0;
  std::string_view symbols = punctuation_marks;
  launch_options setting{};        // where the streams go, what fails
  bool linux_only = false;         // a Linux fault, or a signal
  std::string_view excluded = {};  // characters no password may hold
  bool letter_first = false;       // whether each starts with a letter
  passphrase_settings passphrase{min_words};
  // Rules that each password must fit, as the tests' own reading of them
  // has it, instead of the standard composition.
  std::string_view rules = {};
  // The list fixture the passphrases' words come from, if not the
  // built-in list, and the most characters each may have.
  std::string_view word_list = {};
  std::size_t max_length = 0;
  // What passmint.exe writes on standard error, where Windows words a
  // failure of its own.
  std::string windows_errors = {};
  // Whether a launcher (valgrind) would meet the fault or the user's
  // rights before the program.
  bool without_launcher = false;
};

void PrintTo(const command_case& c, std::ostream* out) { *out << c.name; }

// The lines of `output`, which must all be ended.
std::vector<std::string_view> lines_of(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    EXPECT_NE(end, std::string_view::npos) << "unterminated line";
    lines.push_back(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size()
                                                       : end + 1);
  }
  return lines;
}

// Each line must be a sound password of the length asked for, its
// punctuation from the set asked for, without the characters left out, and
// with a letter first where one was asked for; or one that fits the rules
// asked for.
void expect_passwords(std::string_view output, const command_case& c) {
  const std::vector<std::string_view> passwords = lines_of(output);
  const std::optional<reference_rule> rules =
      c.rules.empty() ? std::nullopt : read_reference_rule(c.rules);
  ASSERT_TRUE(c.rules.empty() || rules) << c.rules;
  for (const std::string_view password : passwords) {
    EXPECT_EQ(password.size(), static_cast<std::size_t>(c.length)) << password;
    EXPECT_EQ(
        rules ? reference_flaw(*rules, std::string(password), c.letter_first)
              : password_flaw(password),
        "")
        << password;
    for (const char mark : password) {
      if (class_of(mark) == char_class::punctuation) {
        EXPECT_NE(c.symbols.find(mark), std::string_view::npos) << password;
      }
      EXPECT_EQ(c.excluded.find(mark), std::string_view::npos) << password;
    }
    if (c.letter_first && !password.empty()) {
      const char_class first = class_of(password.front());
      EXPECT_TRUE(first == char_class::lowercase ||
                  first == char_class::uppercase)
          << password;
    }
  }
  EXPECT_EQ(passwords.size(), c.count);
}

// The bytes of the list fixture `name`.
std::string fixture_bytes(std::string_view name) {
  for (const list_fixture& fixture : list_fixtures()) {
    if (fixture.name == name) {
      return fixture.bytes;
    }
  }
  ADD_FAILURE() << "no list fixture " << name;
  return {};
}

// The characters (code points) of a text of UTF-8.
std::size_t characters_of(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Each line must be a passphrase of the settings asked for, of its list
// and no longer than asked, one that reads exactly one way.
void expect_passphrases(std::string_view output, const command_case& c) {
  const std::vector<std::string_view> passphrases = lines_of(output);
  std::vector<std::string_view> list;
  if (!c.word_list.empty()) {
    const word_list_reading reading =
        read_word_list(fixture_bytes(c.word_list), c.passphrase);
    ASSERT_EQ(reading.problem, word_list_problem::none);
    list = sorted_words(reading.list);
  }
  for (const std::string_view passphrase : passphrases) {
    EXPECT_EQ(passphrase_readings(passphrase, c.passphrase, list), 1U)
        << passphrase;
    if (c.max_length != 0) {
      EXPECT_LE(characters_of(passphrase), c.max_length) << passphrase;
    }
  }
  EXPECT_EQ(passphrases.size(), c.count);
}

// "passmint X.Y.Z", then "libsodium A, utf8proc B, Unicode C", where each
// version is digits and dots.
bool is_version_text(std::string_view text) {
  const auto take = [&text](std::string_view expected) {
    if (!text.starts_with(expected)) {
      return false;
    }
    text.remove_prefix(expected.size());
    return true;
  };
  const auto take_version = [&text] {
    const std::size_t size = text.find_first_not_of("0123456789.");
    if (size == 0 || size == std::string_view::npos) {
      return false;
    }
    text.remove_prefix(size);
    return true;
  };
  return take("passmint ") && take_version() && take("\nlibsodium ") &&
         take_version() && take(", utf8proc ") && take_version() &&
         take(", Unicode ") && take_version() && take("\n") && text.empty();
}

// The list of sites' rules that the table's --site-rules={list} names,
// written once by each test process.
constexpr std::string_view site_list_text = R"({
  "example.com": {"password-rules":
    "minlength: 10; maxlength: 12; required: digit; allowed: lower"},
  "login.example.com": {"password-rules":
    "required: upper; required: digit; allowed: [-_]; maxlength: 30"},
  "malformed.example": {"password-rules": "minlength: 8 ; required: lower"}
})";

// `text` with each {list} as the path of that list.
std::string with_site_list(std::string text) {
  static const struct list_file {
    std::string path = testing::TempDir() + "passmint_e2e_sites_" +
                       std::to_string(getpid()) + ".json";
    list_file() { std::ofstream(path, std::ios::binary) << site_list_text; }
    ~list_file() { std::remove(path.c_str()); }
  } list;
  constexpr std::string_view placeholder = "{list}";
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), list.path);
  }
  return text;
}

class Command : public testing::TestWithParam<command_case> {};

TEST_P(Command, WritesWhatTheArgumentsAskFor) {
  const command_case& c = GetParam();
  if (c.linux_only) {
    PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a fault or a signal");
  }
  if (c.without_launcher && has_launcher()) {
    GTEST_SKIP() << "the launcher would meet the fault or the user first";
  }
  if (c.setting.trace != tracing::none &&
      (has_launcher() || PASSMINT_SANITIZED != 0)) {
    GTEST_SKIP() << "the launcher would be traced, or LeakSanitizer, which "
                    "cannot work under a tracer, would say so";
  }
  launch_options options = c.setting;
  options.arguments = c.arguments;
  for (std::string& argument : options.arguments) {
    argument = with_site_list(argument);
  }
  const run_result run = run_program("", options);
  EXPECT_EQ(run.errors,
            with_site_list(runs_windows_program() && !c.windows_errors.empty()
                               ? c.windows_errors
                               : c.errors));
  EXPECT_EQ(describe_status(run.status), c.status);
  switch (c.output) {
    case output_kind::passwords:
      expect_passwords(run.output, c);
      break;
    case output_kind::passphrases:
      expect_passphrases(run.output, c);
      break;
    case output_kind::help:
      EXPECT_EQ(run.output, help_text);
      break;
    case output_kind::version:
      EXPECT_TRUE(is_version_text(run.output)) << run.output;
      break;
    case output_kind::nothing:
      EXPECT_EQ(run.output, "");
      break;
  }
}

launch_options writing_to(const char* file) {
  launch_options options;
  options.output_file = file;
  return options;
}

launch_options failing(long system_call, int error) {
  launch_options options;
  options.fault = injected_fault{system_call, error};
  return options;
}

// A session without a graphical display, so without a clipboard.
launch_options without_display() {
  launch_options options;
  options.environment = {"DISPLAY", "WAYLAND_DISPLAY"};
  return options;
}

// An empty libxcb.so.1 first in the dynamic loader's path, which only
// --copy may load (a static program reads no such path).
launch_options with_unloadable_libxcb() {
  launch_options options;
  options.environment = {"LD_LIBRARY_PATH=" PASSMINT_UNLOADABLE_LIBRARY_DIR};
  return options;
}

const std::string exited_with_usage_error = exited_with(2);
const std::string exited_with_failure = exited_with(1);
const std::string no_room =
    "passmint: cannot write to standard output: No space left on device\n";

// A failure of the system around the program, caused on Linux: nothing on
// standard output, one line on standard error, status 1.
command_case linux_fault(const char* name, std::vector<std::string> arguments,
                         std::string errors, launch_options setting) {
  command_case c{name, std::move(arguments), output_kind::nothing,
                 std::move(errors), exited_with_failure};
  c.setting = std::move(setting);
  c.linux_only = true;
  return c;
}

// `count` passphrases of `settings`, and `errors` (the -v line).
command_case passphrases(const char* name, std::vector<std::string> arguments,
                         passphrase_settings settings, std::size_t count,
                         std::string errors = "") {
  command_case c{name, std::move(arguments), output_kind::passphrases,
                 std::move(errors), exited_normally};
  c.count = count;
  c.passphrase = settings;
  return c;
}

// `count` passwords of `length` that fit `rules`, and `errors` (the -v
// line).
command_case fitted(const char* name, std::vector<std::string> arguments,
                    std::string_view rules, int length, std::size_t count,
                    std::string errors = "") {
  command_case c{name,
                 std::move(arguments),
                 output_kind::passwords,
                 std::move(errors),
                 exited_normally,
                 length,
                 count};
  c.rules = rules;
  return c;
}

// A failure of the rules a site has in the list, status 1.
command_case site_failure(const char* name, std::vector<std::string> arguments,
                          std::string errors) {
  return {name, std::move(arguments), output_kind::nothing, std::move(errors),
          exited_with(1)};
}

constexpr std::string_view example_rules =
    "minlength: 10; maxlength: 12; required: digit; allowed: lower";
constexpr std::string_view user_rules =
    "minlength: 8; maxlength: 12; required: upper; allowed: lower, digit; "
    "max-consecutive: 2";
constexpr std::string_view six_single_characters =
    "required: [a]; required: [b]; required: [c]; required: [d]; "
    "required: [e]; required: [f]; allowed: ascii-printable";
const std::string unknown_site_note =
    "no password rules are known for example.org (the list names only sites "
    "with unusual rules)\n";

launch_options within_stack(rlim_t bytes) {
  launch_options options;
  options.limit = resource_limit{RLIMIT_STACK, bytes};
  return options;
}

launch_options traced_from_start() {
  launch_options options;
  options.trace = tracing::from_start;
  return options;
}

launch_options connection_reset() {
  launch_options options;
  options.output_reset = true;
  return options;
}

// A command line refused: nothing on standard output, status 2, and on
// standard error the parser's problem, once, and the hint. The problem's
// words are tests/fixtures/usage_errors.txt's to hold.
command_case refused(const char* name, std::vector<std::string> arguments) {
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  const std::string errors =
      "passmint: " + std::string(problem_of(parse_command_line(pointers))) +
      "\n" + std::string(usage_hint) + "\n";
  return {name, std::move(arguments), output_kind::nothing, errors,
          exited_with_usage_error};
}

// A usage error about an argument that Windows' command line cannot carry.
command_case linux_refused(const char* name, std::string argument) {
  command_case c = refused(name, {std::move(argument)});
  c.linux_only = true;
  return c;
}

// `passmint -n 1000000 16` into a pipe whose reader has gone, SIGPIPE
// blocked: the end by SIGPIPE that a shell expects, and nothing said.
command_case reader_gone_with_pipe_signal_blocked() {
  command_case c{"reader_gone_with_pipe_signal_blocked",
                 {"-n", "1000000", "16"},
                 output_kind::nothing,
                 "",
                 "killed by signal " + std::to_string(SIGPIPE)};
  c.setting.output_reader_gone = true;
  c.setting.pipe_signal_blocked = true;
  c.linux_only = true;
  return c;
}

// The folder the list fixtures are written into, the first time a row
// names one, and removed when the tests end.
struct fixture_folder {
  std::filesystem::path path;

  fixture_folder() {
    std::string name =
        (std::filesystem::temp_directory_path() / "passmint-lists-XXXXXX")
            .string();
    if (mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder for the word lists";
      return;
    }
    path = name;
    for (const list_fixture& fixture : list_fixtures()) {
      std::ofstream(path / fixture.name, std::ios::binary) << fixture.bytes;
    }
    // A list that only root may read, and one that never ends.
    std::ofstream(path / "closed.txt") << fixture_bytes("wörter.txt");
    std::filesystem::permissions(path / "closed.txt",
                                 std::filesystem::perms::none);
    mkfifo((path / "fifo").c_str(), S_IRUSR | S_IWUSR);
  }
  fixture_folder(const fixture_folder&) = delete;
  fixture_folder& operator=(const fixture_folder&) = delete;
  ~fixture_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Where the list fixture `name` is, or would be.
std::string list_path(std::string_view name) {
  static const fixture_folder folder;
  return (folder.path / name).string();
}

// `count` passphrases of `settings` from the list fixture `list`, with
// --word-list and `arguments`, and `errors` (the -v line, a note).
command_case passphrases_of(const char* name, std::string_view list,
                            std::vector<std::string> arguments,
                            passphrase_settings settings, std::size_t count,
                            std::string errors = "") {
  arguments.push_back("--word-list=" + list_path(list));
  command_case c = passphrases(name, std::move(arguments), settings, count,
                               std::move(errors));
  c.word_list = list;
  return c;
}

// The list fixture `list` refused with -w 6 and `arguments`: nothing on
// standard output, status 2, and the file's name and `problem`.
command_case list_refused(const char* name, std::string_view list,
                          std::string_view problem,
                          std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(),
                   {"-w", "6", "--word-list=" + list_path(list)});
  return {name, std::move(arguments), output_kind::nothing,
          "passmint: " + list_path(list) + ": " + std::string(problem) + "\n" +
              std::string(usage_hint) + "\n",
          exited_with_usage_error};
}

// A list file that cannot be read: status 1, and what the system says,
// on Windows in its own words.
command_case list_unreadable(const char* name, const std::string& path,
                             std::string_view what, std::string_view why,
                             std::string_view windows_why) {
  command_case c{
      name,
      {"-w", "6", "--word-list=" + path},
      output_kind::nothing,
      "passmint: " + path + ": " + std::string(what) + std::string(why) + "\n",
      exited_with_failure};
  c.windows_errors = "passmint: " + path + ": " + std::string(what) +
                     std::string(windows_why) + "\n";
  return c;
}

// A list file that Linux fails to read, by `setting`.
command_case list_failing(const char* name, const std::string& path,
                          std::string_view what, launch_options setting) {
  command_case c{name,
                 {"-w", "6", "--word-list=" + path},
                 output_kind::nothing,
                 "passmint: " + path + ": " + std::string(what) + "\n",
                 exited_with_failure};
  c.setting = std::move(setting);
  c.linux_only = true;
  c.without_launcher = c.setting.fault.has_value() || c.setting.as_nobody;
  return c;
}

launch_options as_nobody() {
  launch_options options;
  options.as_nobody = true;
  return options;
}

// `count` passphrases of `arguments` within `max_length` characters.
command_case passphrases_within(const char* name,
                                std::vector<std::string> arguments,
                                passphrase_settings settings,
                                std::size_t max_length, std::size_t count,
                                std::string errors = "") {
  command_case c = passphrases(name, std::move(arguments), settings, count,
                               std::move(errors));
  c.max_length = max_length;
  return c;
}

// The rows of --word-list and --max-length.
std::vector<command_case> word_list_cases() {
  const std::string usage_end = "\n" + std::string(usage_hint) + "\n";
  command_case glued_german = passphrases_of(
      "german_list_glued_capitalized_with_a_digit", "wörter.txt",
      {"-n", "50", "-w", "5", "--capitalize", "--with-digit", "--separator="},
      {5, "", true, true}, 50);
  command_case german_within = passphrases_of(
      "german_list_capitalized_within_20_characters", "wörter.txt",
      {"-v", "-n", "200", "-w", "4", "--max-length=20", "--capitalize"},
      {4, "-", true}, 200,
      "4 words from a list of 1200, at most 20 characters: 34.3 bits\n");
  german_within.max_length = 20;
  command_case too_short = refused("german_list_too_long_for_the_length", {});
  too_short.arguments = {"-w", "4", "--max-length=14",
                         "--word-list=" + list_path("wörter.txt")};
  too_short.errors =
      "passmint: --max-length=14 leaves no passphrase of 4 words: the "
      "shortest has 15 characters" +
      usage_end;
  return {
      passphrases_of("german_list", "wörter.txt", {"-v", "-w", "6"}, {6}, 1,
                     "6 words from a list of 1200: 61.4 bits\n"),
      glued_german,
      passphrases_of("numbered_list_with_cr_lf_and_a_mark", "numbered.txt",
                     {"-n", "20", "-w", "4"}, {4}, 20),
      passphrases_of("words_left_out_noted", "left-out.txt", {"-w", "3"}, {3},
                     1,
                     "passmint: " + list_path("left-out.txt") +
                         ": left out 2 words that are not letters only, the "
                         "first on line 10\n"),
      list_refused("list_not_utf8", "not-utf8.txt", "line 3: not UTF-8"),
      list_refused("list_number_missing", "number-missing.txt",
                   "line 5: a word without a number, where line 1 has one"),
      list_refused("list_number_unexpected", "number-unexpected.txt",
                   "line 5: a number before the word, where line 1 has none"),
      list_refused("list_number_without_a_word", "no-word.txt",
                   "line 4: a number without a word"),
      list_refused("list_word_too_long", "too-long.txt",
                   "line 6: a word of more than 128 bytes"),
      list_refused("list_word_twice", "twice.txt",
                   "line 7: the same word as line 2"),
      list_refused("list_word_twice_once_composed", "twice-composed.txt",
                   "line 20: the same word as line 7 once composed (NFC)"),
      list_refused("list_word_twice_once_capitalized", "twice-capitalized.txt",
                   "line 1201: the same word as line 1 once capitalized",
                   {"--capitalize"}),
      list_refused("list_word_begins_another_without_separator",
                   "begins-another.txt",
                   "line 1: the word begins the word on line 1201, and no "
                   "separator tells them apart",
                   {"--separator="}),
      list_refused("list_too_few_words", "too-few.txt",
                   "1023 words, fewer than the 1024 a word list needs"),
      list_refused("list_too_large", "too-large.txt",
                   "larger than 4 MiB, the most a word list may be"),
      list_refused("list_too_many_words", "too-many.txt",
                   "more than 1048576 words, the most a word list may hold"),
      list_unreadable("list_missing", list_path("missing.txt"),
                      "cannot be opened", ": No such file or directory",
                      ": File not found"),
      list_unreadable("list_a_folder", list_path(""), "is not a regular file",
                      "", ""),
      // Opened without waiting for a writer, and never read.
      list_failing("list_a_fifo", list_path("fifo"), "is not a regular file",
                   {}),
      // Root reads a file closed to its user; the user nobody does not.
      list_failing("list_closed_to_the_user", list_path("closed.txt"),
                   "cannot be opened: Permission denied", as_nobody()),
      // A name that could act on the terminal is shown with '?' instead.
      {.name = "list_named_with_a_control_sequence",
       .arguments = {"-w", "6", "--word-list=" + list_path("a\x1b[2Jb")},
       .output = output_kind::nothing,
       .errors = "passmint: " + list_path("a?[2Jb") +
                 ": cannot be opened: No such file or directory\n",
       .status = exited_with_failure,
       .linux_only = true},
      // The list is the one file whose flags the run sets (to block, as a
      // file is read), also where the dynamic loader opens libraries.
      list_failing("list_that_fails_to_read", list_path("wörter.txt"),
                   "cannot be read: Input/output error",
                   failing(SYS_fcntl, EIO)),
      passphrases_within("within_20_characters",
                         {"-v", "-n", "200", "-w", "4", "--max-length=20"}, {4},
                         20, 200,
                         "4 words, at most 20 characters: 40.6 bits\n"),
      // More mixes of lengths than a table lists: drawn class by class.
      passphrases_within("ten_words_within_69_characters",
                         {"-n", "50", "-w", "10", "--max-length=69"}, {10}, 69,
                         50),
      passphrases_within("within_the_shortest_glued_with_a_digit",
                         {"-n", "20", "-w", "5", "--max-length=16",
                          "--separator=", "--with-digit", "--capitalize"},
                         {5, "", true, true}, 16, 20),
      german_within,
      too_short,
      {"table_too_large_for_the_length",
       {"-w", "20", "--max-length=350",
        "--word-list=" + list_path("lengths.txt")},
       output_kind::nothing,
       "passmint: --max-length=350 with 20 words of this list needs a table "
       "of more than 65536 states; ask for fewer words or characters" +
           usage_end,
       exited_with_usage_error},
  };
}

std::vector<command_case> command_cases() {
  return {
      {"one_password",
       {"16"},
       output_kind::passwords,
       "",
       exited_normally,
       16,
       1},
      {"loads_no_x11_library",
       {"16"},
       output_kind::passwords,
       "",
       exited_normally,
       16,
       1,
       punctuation_marks,
       with_unloadable_libxcb(),
       true},
      {"several",
       {"-n", "5", "20"},
       output_kind::passwords,
       "",
       exited_normally,
       20,
       5},
      {"count_attached",
       {"--count=3", "6"},
       output_kind::passwords,
       "",
       exited_normally,
       6,
       3},
      {"arabic_indic_length",
       {"\u0661\u0666"},
       output_kind::passwords,
       "",
       exited_normally,
       16,
       1},
      {"strength_on_standard_error",
       {"-v", "-n", "2", "16"},
       output_kind::passwords,
       "16 characters: 95.4 bits\n",
       exited_normally,
       16,
       2},
      {"chosen_symbols",
       {"--symbols=!#%+-=@_", "-n", "200", "16"},
       output_kind::passwords,
       "",
       exited_normally,
       16,
       200,
       "!#%+-=@_"},
      {"help", {"--help"}, output_kind::help, "", exited_normally},
      {"help_the_windows_way", {"/?"}, output_kind::help, "", exited_normally},
      {"version", {"--version"}, output_kind::version, "", exited_normally},
      refused("length_too_short", {"5"}),
      refused("length_too_long", {"60"}),
      refused("length_not_a_number", {"abc"}),
      refused("unknown_option", {"--length=12"}),
      refused("count_zero", {"-n", "0", "12"}),
      refused("extra_argument", {"12", "4", "x"}),
      {"length_then_count_as_pwgen_takes_them",
       {"12", "4"},
       output_kind::passwords,
       "",
       exited_normally,
       12,
       4},
      {"default_length",
       {"-n", "3"},
       output_kind::passwords,
       "",
       exited_normally,
       16,
       3},
      {.name = "excluded_characters",
       .arguments = {"-x", "\"'\\<>", "-n", "200", "16"},
       .output = output_kind::passwords,
       .errors = "",
       .status = exited_normally,
       .length = 16,
       .count = 200,
       .excluded = "\"'\\<>"},
      {.name = "similar_characters_excluded",
       .arguments = {"-B", "-n", "200", "50"},
       .output = output_kind::passwords,
       .errors = "",
       .status = exited_normally,
       .length = 50,
       .count = 200,
       .excluded = similar_characters},
      {.name = "letter_first",
       .arguments = {"--letter-first", "-n", "200", "6"},
       .output = output_kind::passwords,
       .errors = "",
       .status = exited_normally,
       .length = 6,
       .count = 200,
       .letter_first = true},
      {.name = "every_fitting_option_with_strength",
       .arguments = {"-vB", "--letter-first", "--exclude={}", "-n", "100",
                     "--symbols=!#%+-=@_{}", "20"},
       .output = output_kind::passwords,
       .errors = "20 characters: 108.7 bits\n",
       .status = exited_normally,
       .length = 20,
       .count = 100,
       .symbols = "!#%+-=@_",
       .excluded = "'IO`l|{}",
       .letter_first = true},
      refused("exclusions_leave_too_few_digits", {"-x", "0123", "33"}),
      refused("excluded_character_not_ascii", {"--exclude=\u00e9", "16"}),
      refused("symbol_set_too_small", {"--symbols=!#", "16"}),
      refused("copy_of_several", {"-n", "2", "--copy", "16"}),
      refused("copy_for_no_time", {"--copy=0", "16"}),
      refused("copy_for_too_long", {"-c601", "16"}),
      // Never printed instead: no clipboard, no password.
      linux_fault("copy_without_a_display", {"--copy", "16"},
                  "passmint: no clipboard: neither WAYLAND_DISPLAY nor "
                  "DISPLAY is set\n",
                  without_display()),
      linux_fault("copy_of_a_passphrase_without_a_display",
                  {"--copy", "-w", "6"},
                  "passmint: no clipboard: neither WAYLAND_DISPLAY nor "
                  "DISPLAY is set\n",
                  without_display()),
      passphrases("passphrase", {"-w", "6"}, {6}, 1),
      passphrases("passphrases_capitalized_with_a_digit",
                  {"-n", "50", "-w", "5", "--capitalize", "--with-digit"},
                  {5, "-", true, true}, 50),
      passphrases("passphrase_strength", {"-v", "-w", "6", "--separator= "},
                  {6, " "}, 1, "6 words: 77.5 bits\n"),
      passphrases("passphrase_strength_with_a_digit",
                  {"-v", "--words=3", "--with-digit", "--separator="},
                  {3, "", false, true}, 1, "3 words: 43.7 bits\n"),
      refused("words_out_of_range", {"-w", "21"}),
      refused("words_and_length", {"-w", "6", "16"}),
      refused("symbols_with_words", {"-w", "6", "--symbols=!#$"}),
      refused("similar_excluded_with_words", {"-B", "-w", "6"}),
      refused("capitalize_without_words", {"--capitalize", "16"}),
      refused("separator_with_a_letter", {"-w", "6", "--separator=and"}),
      linux_fault("output_full", {"-n", "3", "12"}, no_room,
                  writing_to("/dev/full")),
      linux_fault("passphrases_to_full_output", {"-w", "6", "-n", "3"}, no_room,
                  writing_to("/dev/full")),
      linux_fault("help_to_full_output", {"--help"}, no_room,
                  writing_to("/dev/full")),
      linux_fault("no_entropy", {"16"},
                  "passmint: cannot read the operating system's entropy "
                  "source: Operation not permitted\n",
                  failing(SYS_getrandom, EPERM)),
      // A reader that resets a TCP connection may have crashed or lost its
      // network as well as stopped early: unlike a pipe's reader that has
      // gone, it is reported.
      linux_fault("reader_resets_connection", {"-n", "1000", "16"},
                  "passmint: cannot write to standard output: Connection "
                  "reset by peer\n",
                  connection_reset()),
      linux_fault("traced_from_start", {"-n", "3", "16"},
                  "passmint: cannot key the generator while another process "
                  "traces this one\n",
                  traced_from_start()),
      // Where /proc does not answer, the check fails closed.
      linux_fault("tracer_unknown", {"16"},
                  "passmint: cannot tell whether another process traces this "
                  "one: Function not implemented\n",
                  failing(SYS_fstatfs, ENOSYS)),
      // Quoted arguments show no C1 control (CSI, here as UTF-8 and as a
      // lone byte), bidi override or stray byte, each byte of one as '?'.
      refused("c1_control_quoted", {"\xc2\x9b"
                                    "31m"}),
      refused("bidi_override_quoted", {"1\u202e6"}),
      linux_refused("stray_byte_quoted", {"\x9b"
                                          "31m"}),
      // Not a quiet status 0 after a failed write.
      reader_gone_with_pipe_signal_blocked(),
      // Passwords fitted to rules.
      fitted("letters_and_digits", {"--no-symbols", "-n", "200", "20"},
             no_symbols_rules, 20, 200),
      fitted("pin_strength", {"-v", "--pin", "4"}, pin_rules, 4, 1,
             "4 digits: 12.3 bits\n"),
      fitted("pins_of_six_by_default", {"--pin", "-n", "50"}, pin_rules, 6, 50),
      fitted("every_printable_character_at_64",
             {"-v", "--rules=allowed: ascii-printable", "64"},
             "allowed: ascii-printable", 64, 1,
             "64 characters, the rules given: 377.4 bits\n"),
      fitted("default_length_brought_into_the_rules",
             {"-v", "--rules", std::string(user_rules), "-n", "100"},
             user_rules, 12, 100,
             "12 characters, the rules given: 69.8 bits\n"),
      fitted("rules_rejection_would_take_ages_for",
             {"--rules=" + std::string(six_single_characters), "6", "20"},
             six_single_characters, 6, 20),
      {.name = "rules_with_exclusions_and_a_letter_first",
       .arguments = {"--no-symbols", "-B", "-x", "abc5", "--letter-first", "-n",
                     "200", "30"},
       .output = output_kind::passwords,
       .errors = "",
       .status = exited_normally,
       .length = 30,
       .count = 200,
       .excluded = "abc5IOl",
       .letter_first = true,
       .rules = no_symbols_rules},
      refused("rules_read_strictly", {"--rules=minlength: 8; foo: 3"}),
      refused("no_symbols_too_long", {"--no-symbols", "63"}),
      refused("rules_with_symbols", {"--no-symbols", "--symbols=!#"}),
      refused("two_kinds_of_rules", {"--pin", "--no-symbols"}),
      refused("site_not_a_host_name", {"--site", "b\u00fccher.de"}),
      // The rules of a site, from the list the table writes.
      fitted("site_from_a_url",
             {"-v", "--site-rules={list}", "--site",
              "https://user@WWW.Example.com:443/login?next=1", "-n", "50"},
             example_rules, 12, 50,
             "12 characters, rules of example.com: 59.0 bits\n"),
      fitted("site_by_its_longest_match",
             {"--site-rules={list}", "--site=login.example.com", "30"},
             "required: upper; required: digit; allowed: [-_]; maxlength: 30",
             30, 1),
      {"unknown_site_gets_the_standard_password",
       {"-v", "--site-rules={list}", "--site", "example.org", "-n", "3"},
       output_kind::passwords,
       unknown_site_note + "16 characters: 95.4 bits\n",
       exited_normally,
       16,
       3},
      site_failure("unknown_site_and_a_length_past_the_standard",
                   {"--site-rules={list}", "--site", "example.org", "60"},
                   unknown_site_note +
                       "passmint: the length must be from 6 to 50, not 60\n"),
      site_failure("site_length_beyond_its_rules",
                   {"--site-rules={list}", "--site", "example.com", "20"},
                   "passmint: the rules of example.com allow passwords of 10 "
                   "to 12 characters, not 20\n"),
      site_failure(
          "site_rules_emptied_by_exclusions",
          {"--site-rules={list}", "--site", "example.com", "-x", "0123456789"},
          "passmint: the rules of example.com: every character of "
          "'digit', which the rules require, is left out\n"),
      site_failure("site_rules_malformed",
                   {"--site-rules={list}", "--site", "malformed.example"},
                   "passmint: {list}: the \"password-rules\" of "
                   "\"malformed.example\": 'minlength: 8' must be followed "
                   "directly by ';' or the end, not by a space\n"),
      {.name = "site_within_a_small_stack",
       .arguments = {"--site-rules={list}", "--site", "example.com", "-n",
                     "1000"},
       .output = output_kind::passwords,
       .errors = "",
       .status = exited_normally,
       .length = 12,
       .count = 1000,
       .setting = within_stack(rlim_t{64} * 1024),
       .linux_only = true,
       .rules = example_rules},
      linux_fault("copy_of_a_pin_without_a_display", {"--copy", "--pin"},
                  "passmint: no clipboard: neither WAYLAND_DISPLAY nor "
                  "DISPLAY is set\n",
                  without_display()),
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Command, testing::ValuesIn(command_cases()),
                         [](const testing::TestParamInfo<command_case>& row) {
                           return std::string(row.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(WordLists, Command,
                         testing::ValuesIn(word_list_cases()),
                         [](const testing::TestParamInfo<command_case>& row) {
                           return std::string(row.param.name);
                         });

// `passmint -n 1000000 16 | head -n 3`: a reader that stops early ends the
// stream quietly, as it ends other filters (by SIGPIPE on Linux).
TEST(CommandStream, EndsQuietlyWhenItsReaderStopsEarly) {
  launch_options options;
  options.arguments = {"-n", "1000000", "16"};
  child_process child = start_program(options);
  // Three lines, as head -n 3 takes them, and the pipe closed.
  std::string output;
  while (std::count(output.begin(), output.end(), '\n') < 3) {
    std::array<char, 256> block{};
    const ssize_t got = read(child.output, block.data(), block.size());
    ASSERT_GT(got, 0);
    output.append(block.data(), static_cast<std::size_t>(got));
  }
  close(std::exchange(child.output, -1));
  std::string errors;
  EXPECT_TRUE(read_errors_to_end(child, errors));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(describe_status(finish(child)),
            runs_windows_program() ? exited_normally : killed_by(SIGPIPE));
}

// Ctrl-C stops a long stream: the command does not hold interrupts back as
// the dialogue does between its prompts.
TEST(CommandStream, StopsAtAnInterrupt) {
  PASSMINT_SKIP_FOR_WINDOWS_PROGRAM("a signal");
  launch_options options = writing_to("/dev/null");
  options.arguments = {"-n", "100000000000", "16"};
  child_process child = start_program(options);
  // A megabyte written: the stream is under way.
  constexpr long long under_way = 1 << 20;
  ASSERT_TRUE(wait_until_written(child.pid, under_way));
  kill(child.pid, SIGINT);
  EXPECT_EQ(describe_status(finish(child)),
            "killed by signal " + std::to_string(SIGINT));
}

}  // namespace
}  // namespace passmint::e2e
