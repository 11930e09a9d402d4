// SPDX-License-Identifier: ISC
// Parses arbitrary command lines and holds each request to what the command
// relies on: settings a password or a passphrase can be made with, a problem
// that reads as one of the known usage errors on one line, help and version
// only when an argument asked for them. And since help, version and a faulty
// argument win over everything after them, one more argument must not change
// those; nor may a `--` that merely ends the options change anything.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command/command_line.h"
#include "command/fitted_rules.h"
#include "command/given_arguments.h"
#include "composition/password.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"

namespace {

using passmint::command_action;
using passmint::command_request;
using passmint::usage_error;

// Real command lines are short; more arguments only slow each run down.
constexpr std::size_t most_arguments = 8;

void check(bool holds, const char* what) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}

using passmint::problem_of;

// When a usage error is found, and so what one more argument may change.
enum class found {
  at_end,         // once every argument is read: anything
  lacking_value,  // at an option whose value is missing: the next one is it
  on_reading,     // at the faulty argument: nothing after it
};

found when_found(usage_error error) {
  switch (error) {
    case usage_error::extra_argument:
    case usage_error::unknown_option:
    case usage_error::unknown_letter:
    case usage_error::takes_no_value:
      return found::on_reading;
    case usage_error::needs_value:
    case usage_error::letter_needs_value:
      return found::lacking_value;
    default:
      return found::at_end;
  }
}

// The words of a command line in bash's quoting, as the fixture writes
// them: bare words, '...', $'...' (with \xHH, \t, \n and a backslash before
// any other character), "..." (with a backslash before " \ $ or `), and a
// backslash before one character.
std::vector<std::string> shell_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  std::size_t at = 0;
  const auto next = [&] {
    check(at < line.size(), "fixture: a quote left open");
    return line[at++];
  };
  while (at < line.size()) {
    const char c = next();
    if (c == ' ') {
      if (in_word) {
        words.push_back(word);
        word.clear();
      }
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      for (char d = next(); d != '\''; d = next()) {
        word += d;
      }
    } else if (c == '$' && at < line.size() && line[at] == '\'') {
      ++at;
      for (char d = next(); d != '\''; d = next()) {
        if (d != '\\') {
          word += d;
          continue;
        }
        const char escaped = next();
        if (escaped == 'x') {
          std::size_t digits = 0;
          while (digits < 2 && at + digits < line.size() &&
                 std::isxdigit(static_cast<unsigned char>(line[at + digits])) !=
                     0) {
            ++digits;
          }
          unsigned value = 0;
          std::from_chars(line.data() + at, line.data() + at + digits, value,
                          16);
          at += digits;
          word += static_cast<char>(value);
        } else {
          word += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
        }
      }
    } else if (c == '"') {
      for (char d = next(); d != '"'; d = next()) {
        if (d == '\\' && at < line.size() &&
            std::string_view("\"\\$`").find(line[at]) !=
                std::string_view::npos) {
          d = next();
        }
        word += d;
      }
    } else {
      word += c == '\\' ? next() : c;
    }
  }
  if (in_word) {
    words.push_back(word);
  }
  return words;
}

// A usage error as the fixture shows it: the words before and after what
// it names; or, for one that names nothing, its whole line with each
// number in it as '#', which any number may take the place of.
struct problem_form {
  usage_error error;
  std::string before;
  std::string after;
  bool names_nothing;

  bool operator==(const problem_form&) const = default;
};

// Whether the words before what `error` names hold numbers that vary: the
// lengths of the rules asked for, which the form shows as '#'.
bool names_the_rules_lengths(usage_error error) {
  return error == usage_error::rule_length_out_of_range;
}

std::string with_numbers_as_holes(std::string_view text) {
  std::string pattern;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[at])) != 0;
    if (!digit) {
      pattern += text[at];
    } else if (pattern.empty() || pattern.back() != '#') {
      pattern += '#';
    }
  }
  return pattern;
}

// The forms of the usage errors, learned from the fixture that holds every
// one of them as the program reports it (tests/fixtures/usage_errors.txt):
// the parser says which error each of its command lines makes and where
// the line shows what it names. So a new usage error needs only its rows
// there.
std::vector<problem_form> learn_forms() {
  std::ifstream fixture(PASSMINT_USAGE_ERRORS_PATH);
  check(fixture.good(), "cannot read " PASSMINT_USAGE_ERRORS_PATH);
  constexpr std::string_view command_prefix = "$ passmint ";
  constexpr std::string_view problem_prefix = "passmint: ";
  std::vector<problem_form> forms;
  std::vector<std::string> words;
  for (std::string line; std::getline(fixture, line);) {
    const std::string_view text = line;
    if (text.starts_with(command_prefix)) {
      words = shell_words(text.substr(command_prefix.size()));
      continue;
    }
    if (!text.starts_with(problem_prefix) || words.empty()) {
      continue;
    }
    std::vector<const char*> arguments;
    arguments.reserve(words.size());
    for (const std::string& word : words) {
      arguments.push_back(word.c_str());
    }
    const command_request request = passmint::parse_command_line(arguments);
    const std::string_view problem = text.substr(problem_prefix.size());
    check(request.error != usage_error::none && problem_of(request) == problem,
          "a fixture row that the parser reads otherwise (see test user_text)");
    const bool names_nothing =
        request.subject_at == 0 && request.subject_size == 0;
    const problem_form form =
        names_nothing
            ? problem_form{request.error, with_numbers_as_holes(problem), "",
                           true}
            : problem_form{
                  request.error,
                  names_the_rules_lengths(request.error)
                      ? with_numbers_as_holes(
                            problem.substr(0, request.subject_at))
                      : std::string(problem.substr(0, request.subject_at)),
                  std::string(problem.substr(request.subject_at +
                                             request.subject_size)),
                  false};
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) {
      forms.push_back(form);
    }
    words.clear();
  }
  check(!forms.empty(), "no usage errors in the fixture");
  return forms;
}

// Whether `problem` has the form of a pattern with holes, and which numbers
// fill them.
bool fits_holes(std::string_view problem, std::string_view pattern,
                std::vector<std::size_t>& numbers) {
  for (const char c : pattern) {
    if (c != '#') {
      if (problem.empty() || problem.front() != c) {
        return false;
      }
      problem.remove_prefix(1);
      continue;
    }
    std::size_t value = 0;
    const auto [end, error] =
        std::from_chars(problem.data(), problem.data() + problem.size(), value);
    if (error != std::errc()) {
      return false;
    }
    numbers.push_back(value);
    problem.remove_prefix(static_cast<std::size_t>(end - problem.data()));
  }
  return problem.empty();
}

// "N characters take M <class>, ...": N a length the pools are checked
// for, M what it takes of some class, and what is left, K, really short of
// M.
bool shows_a_class_short(const std::vector<std::size_t>& numbers) {
  if (numbers.size() != 3 || numbers[0] < passmint::min_length ||
      numbers[0] > passmint::max_length) {
    return false;
  }
  const passmint::class_counts counts =
      passmint::class_counts_for(static_cast<int>(numbers[0]));
  bool taken = false;
  for (std::size_t c = 0; c < passmint::class_count; ++c) {
    taken = taken || static_cast<std::size_t>(passmint::taken_from(
                         counts, static_cast<passmint::character_class>(c))) ==
                         numbers[1];
  }
  return taken && numbers[2] < numbers[1];
}

// "--max-length=N leaves no passphrase of W words: the shortest has S
// characters": W a number of words, and S really more than N.
bool shows_a_length_too_short(const std::vector<std::size_t>& numbers) {
  return numbers.size() == 3 && numbers[0] >= 1 && numbers[0] < numbers[2] &&
         numbers[1] >= passmint::min_words && numbers[1] <= passmint::max_words;
}

// Whether the numbers a problem that names nothing shows are of its kind.
bool shows_its_numbers(usage_error error,
                       const std::vector<std::size_t>& numbers) {
  if (numbers.empty()) {
    return true;
  }
  return error == usage_error::max_length_too_short
             ? shows_a_length_too_short(numbers)
             : shows_a_class_short(numbers);
}

// Whether the request's problem has a form the fixture shows its error in.
bool has_known_form(const command_request& request) {
  static const std::vector<problem_form> forms = learn_forms();
  const std::string_view problem = problem_of(request);
  for (const problem_form& form : forms) {
    if (form.error != request.error) {
      continue;
    }
    if (form.names_nothing) {
      std::vector<std::size_t> numbers;
      if (fits_holes(problem, form.before, numbers) &&
          shows_its_numbers(request.error, numbers)) {
        return true;
      }
      continue;
    }
    if (names_the_rules_lengths(form.error)) {
      // "the length must be from A to B for --OPTION, not ": a range of
      // lengths some rules can have.
      std::vector<std::size_t> numbers;
      if (fits_holes(problem.substr(0, request.subject_at), form.before,
                     numbers) &&
          numbers.size() == 2 && numbers[0] >= 4 && numbers[0] <= numbers[1] &&
          numbers[1] <= 94 && problem.ends_with(form.after) &&
          request.subject_at + request.subject_size + form.after.size() ==
              problem.size()) {
        return true;
      }
      continue;
    }
    if (problem.starts_with(form.before) && problem.ends_with(form.after) &&
        request.subject_at == form.before.size() &&
        request.subject_at + request.subject_size + form.after.size() ==
            problem.size()) {
      return true;
    }
  }
  return false;
}

// Whether an argument is `name` itself.
bool has_argument(std::span<const char* const> arguments,
                  std::string_view name) {
  for (const std::string_view argument : arguments) {
    if (argument == name) {
      return true;
    }
  }
  return false;
}

// Whether an argument of short options, after a single '-', holds `letter`.
bool has_letter(std::span<const char* const> arguments, char letter) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with("-") && !argument.starts_with("--") &&
        argument.find(letter) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Spelled out rather than taken from punctuation_marks, which the parser
// itself checks against.
bool is_ascii_punctuation(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const bool letter_or_digit = (byte >= '0' && byte <= '9') ||
                               (byte >= 'A' && byte <= 'Z') ||
                               (byte >= 'a' && byte <= 'z');
  return byte > ' ' && byte < 0x7FU && !letter_or_digit;
}

// --copy only when asked for, for as long as allowed, and of one secret.
void check_copy(const command_request& request,
                std::span<const char* const> arguments) {
  constexpr unsigned most_copy_seconds = 600;
  check(request.copy_seconds <= most_copy_seconds, "copy seconds too many");
  const bool copy_asked =
      has_letter(arguments, 'c') ||
      std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
        return std::string_view(a).starts_with("--copy");
      });
  check(request.copy_seconds == 0 || (copy_asked && request.count == 1),
        "copy unasked, or of more than one");
}

void check_pools(const command_request& request);

// Passwords fitted to rules: asked for, of a length the rules allow, and,
// for a site, a host name, with the standard password for a site the list
// does not name sound or refused.
void check_fitted_passwords(const command_request& request,
                            std::span<const char* const> arguments) {
  const passmint::rule_request& fit = request.fit;
  constexpr std::array<std::string_view, 5> names = {"", "--rules", "--site",
                                                     "--no-symbols", "--pin"};
  const std::string_view name = names.at(static_cast<std::size_t>(fit.source));
  check(std::any_of(arguments.begin(), arguments.end(),
                    [name](const char* a) {
                      return std::string_view(a).starts_with(name);
                    }),
        "rules unasked");
  check(request.length >= 4 && request.length <= 94,
        "length out of any rules' range");
  if (fit.source == passmint::rule_source::site) {
    passmint::host_name host;
    check(passmint::read_host_name(fit.site, host).empty() && host.size > 0,
          "a site that is no host name");
    check(fit.standard_possible ==
              passmint::problem_of(passmint::without_site(request)).empty(),
          "the standard password judged otherwise");
    if (fit.standard_possible) {
      check(request.length >= passmint::min_length &&
                request.length <= passmint::max_length,
            "a standard password's length out of range");
      check_pools(request);
    }
    return;
  }
  passmint::parsed_rule rule;
  passmint::rule_lengths lengths;
  check(passmint::parse_rule(fit.text, rule).empty() &&
            passmint::shape_rule(request, rule, lengths).empty(),
        "rules that make no password");
  check(request.length >= lengths.shortest && request.length <= lengths.longest,
        "a length the rules do not allow");
  check(passmint::fitting_problem(rule, request.length).empty(),
        "rules that fit no password of the length");
}

void check_passwords(const command_request& request,
                     std::span<const char* const> arguments) {
  check(request.count >= 1, "count below 1");
  if (request.fit.source != passmint::rule_source::none) {
    check_fitted_passwords(request, arguments);
  } else {
    check(request.length >= passmint::min_length &&
              request.length <= passmint::max_length,
          "length out of range");
    check_pools(request);
  }
  check(
      !request.rules.letter_first || has_argument(arguments, "--letter-first"),
      "letter first unasked");
  check(!request.verbose || has_argument(arguments, "--verbose") ||
            has_letter(arguments, 'v'),
        "verbose unasked");
  // Spelled out rather than taken from the clipboard's limits.
  check_copy(request, arguments);
}

void check_pools(const command_request& request) {
  // Each pool holds distinct characters of its own class, as many as the
  // length takes from it at least.
  const std::string_view classes[] = {
      "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"};
  const passmint::class_counts counts =
      passmint::class_counts_for(request.length);
  std::array<bool, 128> seen{};
  for (std::size_t c = 0; c < passmint::class_count; ++c) {
    const auto each = static_cast<passmint::character_class>(c);
    const std::string_view pool = passmint::pool_of(request.rules.pools, each);
    for (const char member : pool) {
      check(c < 3 ? classes[c].find(member) != std::string_view::npos
                  : is_ascii_punctuation(member),
            "a character in the pool of another class");
      const auto byte = static_cast<unsigned char>(member);
      check(byte < seen.size() && !seen.at(byte), "a character twice");
      seen.at(byte) = true;
    }
    check(pool.size() >=
              static_cast<std::size_t>(passmint::taken_from(counts, each)),
          "a pool too small for the length");
  }
}

// Spelled out rather than taken from check_separator, which the parser
// itself relies on: printable ASCII without letters.
bool is_separator_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const bool letter =
      (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  return byte >= ' ' && byte < 0x7FU && !letter;
}

void check_passphrases(const command_request& request,
                       std::span<const char* const> arguments) {
  const passmint::passphrase_settings& settings = request.passphrase;
  check(settings.words >= passmint::min_words &&
            settings.words <= passmint::max_words,
        "number of words out of range");
  check(request.count >= 1, "count below 1");
  check(settings.separator.size() <= passmint::max_separator_length,
        "separator too long");
  for (const char c : settings.separator) {
    check(is_separator_character(c), "separator with a letter or control");
  }
  check(!settings.capitalize || has_argument(arguments, "--capitalize"),
        "capitals unasked");
  check(!settings.with_digit || has_argument(arguments, "--with-digit"),
        "digit unasked");
  check(!request.verbose || has_argument(arguments, "--verbose") ||
            has_letter(arguments, 'v'),
        "verbose unasked");
  check_copy(request, arguments);
  // A file named where it was asked for, not read, and a length only where
  // one was given; neither table nor list made yet.
  const auto asked = [&arguments](std::string_view option) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [option](const char* argument) {
                         return std::string_view(argument).starts_with(option);
                       });
  };
  const std::string_view file = request.word_list_file;
  check(file.data() == nullptr || (!file.empty() && asked("--word-list") &&
                                   file.data()[file.size()] == '\0'),
        "a word list unasked, empty or cut out of an argument");
  check(request.max_length == 0 || asked("--max-length"),
        "a maximum length unasked");
  check(request.max_length == 0 || file.data() != nullptr ||
            request.max_length >= passmint::shortest_passphrase(settings),
        "a maximum length that no passphrase of the built-in list fits");
  check(settings.list == nullptr && settings.fitting == nullptr,
        "a list or a table made while parsing");
}

void check_problem(const command_request& request) {
  const std::string_view problem = problem_of(request);
  // A full buffer means the problem was cut off.
  check(!problem.empty() && problem.size() < passmint::problem_size,
        "problem empty or cut off");
  for (const char c : problem) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20U && byte != 0x7FU, "control character in the problem");
  }
  // Nor a C1 control (U+0080 to U+009F) or a bidi control (U+202A to
  // U+202E, U+2066 to U+2069), spelled out in their UTF-8 forms.
  for (std::size_t at = 0; at + 1 < problem.size(); ++at) {
    const auto first = static_cast<unsigned char>(problem[at]);
    const auto second = static_cast<unsigned char>(problem[at + 1]);
    check(first != 0xC2U || second < 0x80U || second > 0x9FU,
          "C1 control in the problem");
    if (first == 0xE2U && at + 2 < problem.size()) {
      const auto third = static_cast<unsigned char>(problem[at + 2]);
      check(!(second == 0x80U && third >= 0xAAU && third <= 0xAEU) &&
                !(second == 0x81U && third >= 0xA6U && third <= 0xA9U),
            "bidi control in the problem");
    }
  }
  check(request.error != usage_error::none, "a problem without its error");
  check(has_known_form(request),
        "a problem of a form the fixture does not show (a row missing from "
        "tests/fixtures/usage_errors.txt?)");
}

void check_request(const command_request& request,
                   std::span<const char* const> arguments) {
  // Nothing before the first argument can make it anything but an option,
  // and help and version win over all that follows them.
  const std::string_view first =
      arguments.empty() ? std::string_view() : arguments.front();
  if (first == "-h" || first == "--help" || first == "/?") {
    check(request.action == command_action::help, "help not given");
  }
  if (first == "-V" || first == "--version") {
    check(request.action == command_action::version, "version not given");
  }
  if (!problem_of(request).empty()) {
    check_problem(request);
    return;
  }
  switch (request.action) {
    case command_action::dialogue:
      check(arguments.empty() || (arguments.size() == 1 &&
                                  arguments[0] == std::string_view("--")),
            "dialogue despite arguments");
      return;
    case command_action::passwords:
      check_passwords(request, arguments);
      return;
    case command_action::passphrases:
      check_passphrases(request, arguments);
      return;
    case command_action::help:
      check(has_argument(arguments, "--help") ||
                has_argument(arguments, "/?") || has_letter(arguments, 'h'),
            "help unasked");
      return;
    case command_action::version:
      check(has_argument(arguments, "--version") || has_letter(arguments, 'V'),
            "version unasked");
      return;
  }
  check(false, "unknown action");
}

bool same_request(const command_request& a, const command_request& b) {
  return a.action == b.action && a.length == b.length && a.count == b.count &&
         a.rules.pools.characters == b.rules.pools.characters &&
         a.rules.pools.starts == b.rules.pools.starts &&
         a.rules.letter_first == b.rules.letter_first &&
         a.verbose == b.verbose && a.copy_seconds == b.copy_seconds &&
         a.passphrase.words == b.passphrase.words &&
         a.passphrase.separator == b.passphrase.separator &&
         a.passphrase.capitalize == b.passphrase.capitalize &&
         a.passphrase.with_digit == b.passphrase.with_digit &&
         a.word_list_file == b.word_list_file && a.max_length == b.max_length &&
         a.fit.source == b.fit.source && a.fit.text == b.fit.text &&
         a.fit.site == b.fit.site &&
         (a.fit.list == nullptr) == (b.fit.list == nullptr) &&
         (a.fit.list == nullptr ||
          std::string_view(a.fit.list) == std::string_view(b.fit.list)) &&
         a.fit.excluded == b.fit.excluded &&
         a.fit.exclude_similar == b.fit.exclude_similar &&
         a.fit.length == b.fit.length &&
         a.fit.standard_possible == b.fit.standard_possible &&
         problem_of(a) == problem_of(b);
}

// Whether adding `last` to the arguments `before` must leave the request
// they make as it is: help, version and a faulty argument win over what
// follows, and a `--` after all options changes nothing, unless an option
// before it waits for a value or an earlier `--` made it an argument.
bool leaves_unchanged(const command_request& earlier,
                      std::span<const char* const> before,
                      std::string_view last) {
  if (problem_of(earlier).empty() &&
      (earlier.action == command_action::help ||
       earlier.action == command_action::version)) {
    return true;
  }
  const found when = when_found(earlier.error);
  if (when == found::on_reading) {
    return true;
  }
  return last == "--" && !has_argument(before, "--") &&
         when != found::lacking_value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The arguments, each ended by a NUL byte, the last one also by the end of
  // the input; so no input gives no arguments, and "\0" one empty argument.
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');
  std::vector<const char*> arguments;
  std::size_t start = 0;
  for (std::size_t at = 0; at < size && arguments.size() < most_arguments;
       ++at) {
    if (bytes[at] == '\0') {
      arguments.push_back(&bytes[start]);
      start = at + 1;
    }
  }
  if (start < size && arguments.size() < most_arguments) {
    arguments.push_back(&bytes[start]);
  }

  const command_request request = passmint::parse_command_line(arguments);
  check_request(request, arguments);

  if (!arguments.empty()) {
    const std::span<const char* const> all_but_last(arguments.data(),
                                                    arguments.size() - 1);
    const command_request earlier = passmint::parse_command_line(all_but_last);
    check(!leaves_unchanged(earlier, all_but_last, arguments.back()) ||
              same_request(earlier, request),
          "the last argument changed what it must not");
  }
  return 0;
}
