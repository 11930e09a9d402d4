// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_
#define PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_

// Between the parser's two halves: command_line.cpp reads the arguments by
// the options table into given_arguments, and given_arguments.cpp judges
// their values and makes the request. Both refuse through refusal(), which
// words every usage error.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "command/command_line.h"
#include "command/options.h"

namespace passmint {

// An option as given: whether it was, and its value, whose data() is null
// when none was given.
struct given_option {
  bool given = false;
  std::string_view value;
};

// The arguments as read, before their values are judged. Of an option
// given twice, the last counts.
struct given_arguments {
  std::string_view length;          // data() is null when not given
  std::string_view count_argument;  // after LENGTH
  std::array<given_option, options.size()> by_option{};
  // The last option given that shapes only passwords, or only
  // passphrases; null when none was.
  const option* password_option = nullptr;
  const option* passphrase_option = nullptr;
};

// What was given of option `id`.
inline const given_option& given_for(const given_arguments& given,
                                     option_id id) {
  return given.by_option[static_cast<std::size_t>(id)];
}

// A request refused for `error`, which names nothing.
command_request refusal(usage_error error);

// A request refused for `error`, which names `subject` (an argument as
// typed, or part of one, or an option's name) and then `tail`.
command_request refusal(usage_error error, std::string_view subject,
                        std::string_view tail = {});

// A file's name is shown in a problem up to this many bytes, longer than
// an argument.
inline constexpr std::size_t longest_file_name_shown = 100;

// A request refused for `error`, which names the file at `path` and then
// `tail`.
command_request file_refusal(usage_error error, std::string_view path,
                             std::string_view tail);

// A request refused for `error`, which names nothing and shows `numbers`,
// each in the place of a '#' of its wording.
command_request numbered_refusal(usage_error error,
                                 std::span<const std::size_t> numbers);

// Writes `text` into `out` as a problem shows what it names: each byte that
// is not part of a well-formed, printable character (a control, C1 ones
// included, a bidi override, a stray byte) as '?', so that nothing quoted
// can act on the terminal or reorder the line, and cut short at a
// character's start after `longest` bytes, with "...". Returns the size.
std::size_t show_as_typed(std::string_view text, std::size_t longest,
                          std::span<char> out);

// A request refused for rules that make no password as asked, by
// `problem`, a rule_problem's text, which the option `asking` (--rules,
// --no-symbols or --pin) gave: "--rules: unknown property 'foo'".
command_request refusal_of_rules(const option& asking,
                                 std::string_view problem);

// A request refused for a `length` outside `shortest` to `longest`, the
// lengths of the rules of option `asking`.
command_request refusal_of_length(const option& asking, int shortest,
                                  int longest, std::string_view length);

// The request that the arguments make once every one is read: what they
// ask for, with their values judged, or the first usage error found.
command_request judged(const given_arguments& given);

// Judges what --word-list and --max-length give in `request`, a request
// for passphrases, into it (passphrase_arguments.cpp): a file named, a
// length of at least 1 and, for the built-in list, one that some
// passphrase fits in.
command_request checked_word_choice(command_request request,
                                    const given_arguments& given);

// Refuses `request` when no passphrase of its settings, with the list they
// name, fits in request.max_length, naming the shortest length there is.
command_request checked_shortest(command_request request);

// The parts of judging passwords: `request` with the characters of -x
// checked; with COUNT and the clipboard's seconds read; and, for passwords
// without rules, with all of LENGTH, COUNT, the sets and the seconds judged
// and the pools made.
command_request checked_exclusions(command_request request,
                                   std::string_view excluded);
command_request checked_count_and_copy(command_request request,
                                       const given_arguments& given);
command_request checked_standard_passwords(command_request request,
                                           const given_arguments& given);

// The request that the arguments of `request`, which asks for --site,
// make without it: the standard password's, or its usage error.
command_request without_site(const command_request& request);

// The request of arguments that ask for passwords fitted to rules (--rules,
// --site, --site-rules, --no-symbols, --pin), judged (rule_arguments.cpp).
command_request checked_rule_passwords(command_request request,
                                       const given_arguments& given);

}  // namespace passmint

#endif  // PASSMINT_COMMAND_GIVEN_ARGUMENTS_H_
