// SPDX-License-Identifier: ISC
// Judges what the arguments give, and words every usage error the command
// line can make.
#include "command/given_arguments.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "clipboard/clipboard.h"
#include "composition/length.h"
#include "text/code_points.h"
#include "text/number.h"
#include "text/views.h"

namespace passmint {
namespace {

// What a usage error says before and after what it names. The two about a
// class falling short name nothing and are printf formats instead: of the
// length, what it takes of the class, the class, and what is left of it.
// Those about --max-length's passphrases name nothing and show numbers,
// each in the place of a '#'.
struct wording {
  // Has to view a string literal wherever it serves as a printf format, since class_short and
  // refusal_of_length pass before.data() to snprintf, which reads up to a NUL.
  std::string_view before;
  // Added only by the refusals that name something; refusal(error) alone stops after `before`, so
  // an error that names nothing must have its whole text there.
  std::string_view after;
};

// There is no default label, so compilers that warn about unhandled enumerators can point out a
// usage error without a wording.
constexpr wording wording_of(usage_error error) {
  switch (error) {
    case usage_error::none:
      return {};
    case usage_error::extra_argument:
      return {"extra argument '", "'"};
    case usage_error::unknown_option:
      return {"unknown option '", "'"};
    case usage_error::unknown_letter:
      return {"unknown option '-", "'"};
    case usage_error::takes_no_value:
      return {"option ", " takes no value"};
    case usage_error::needs_value:
      // What is needed comes as the refusal's tail, so this text ends in a space. The subject has
      // to bring its own dashes here, while letter_needs_value already supplies the '-'.
      return {"option ", " needs "};
    case usage_error::letter_needs_value:
      return {"option -", " needs "};
    case usage_error::length_not_a_number:
      return {"the length must be a number, not '", "'"};
    case usage_error::length_out_of_range:
      return {"the length must be from 6 to 50, not ", ""};
    case usage_error::count_not_a_number:
      return {"the count must be a number, not '", "'"};
    case usage_error::count_below_one:
      return {"the count must be at least 1, not ", ""};
    case usage_error::count_too_large:
      // 2^64 - 1, the largest value of an unsigned 64-bit number.
      return {"the count must be at most 18446744073709551615, not ", ""};
    case usage_error::count_given_twice:
      return {"the count is given both with -n and as '", "'"};
    case usage_error::excluded_not_ascii:
      return {"the characters to leave out may be only printable ASCII, not '",
              "'"};
    case usage_error::symbols_empty:
      return {"the symbol set is empty", ""};
    case usage_error::symbol_not_punctuation:
      return {"the symbol set may hold only ASCII punctuation, not '", "'"};
    case usage_error::symbol_twice:
      return {"the symbol set holds '", "' twice"};
    case usage_error::class_short:
      // This format and the next must take the same arguments in the same order and types, because
      // class_short passes one argument list to whichever of the two it picks.
      return {"%d characters take %d %.*s, but only %zu are left", ""};
    case usage_error::class_short_in_set:
      return {"%d characters take %d %.*s, but the set has only %zu", ""};
    case usage_error::copy_of_passwords:
      return {"--copy makes one password, not ", ""};
    case usage_error::copy_seconds_apart:
      return {"--copy makes one password, not ",
              " (the seconds go attached: -c30 or --copy=30)"};
    case usage_error::copy_of_passphrases:
      return {"--copy makes one passphrase, not ", ""};
    case usage_error::copy_seconds_not_a_number:
      return {"the seconds of --copy must be a number, not '", "'"};
    case usage_error::copy_seconds_out_of_range:
      return {"the seconds of --copy must be from 1 to 600, not ", ""};
    case usage_error::words_not_a_number:
      return {"the number of words must be a number, not '", "'"};
    case usage_error::words_out_of_range:
      return {"the number of words must be from 3 to 20, not ", ""};
    case usage_error::max_length_not_a_number:
      return {"the maximum length must be a number, not '", "'"};
    case usage_error::max_length_below_one:
      return {"the maximum length must be at least 1, not ", ""};
    case usage_error::max_length_too_short:
      // The numbers fill the places from left to right: 5, 3 and 11 give "--max-length=5 leaves no
      // passphrase of 3 words: the shortest has 11 characters".
      return {
          "--max-length=# leaves no passphrase of # words: the shortest "
          "has # characters",
          ""};
    case usage_error::max_length_too_large:
      return {
          "--max-length=# with # words of this list needs a table of "
          "more than # states; ask for fewer words or characters",
          ""};
    case usage_error::word_list_unsound:
      return {"", ": "};
    case usage_error::words_and_length:
      return {"give a length or --words, not both", ""};
    case usage_error::option_not_with_words:
      // The dashes are part of the text because the subject is option::name, which is stored
      // without them.
      return {"option --", " does not go with --words"};
    case usage_error::option_only_with_words:
      return {"option --", " goes only with --words"};
    case usage_error::separator_too_long:
      return {"the separator may be at most 8 characters, not '", "'"};
    case usage_error::separator_letter:
      return {"the separator may hold no letter, not '", "'"};
    case usage_error::separator_not_printable:
      return {"the separator may hold only printable ASCII, not '", "'"};
    case usage_error::rules_together:
      return {"give only one of --rules, --site, --no-symbols and --pin", ""};
    case usage_error::symbols_with_rules:
      return {"option --symbols does not go with --", ""};
    case usage_error::site_rules_without_site:
      return {"option --site-rules goes only with --site", ""};
    case usage_error::site_not_a_host:
      return {"the site must be a host name or a URL, not '", "': "};
    case usage_error::rules_unusable:
      return {"--", ": "};
    case usage_error::rule_length_out_of_range:
      // Only the range and the option's name go through the format. The length is added afterwards
      // as the subject, so that it is shown by show_as_typed.
      return {"the length must be from %d to %d for --%.*s, not ", ""};
  }
  return {};
}

// What a class of characters is called in a usage error.
std::string_view plural_of(character_class c) {
  switch (c) {
    case character_class::lowercase:
      return "lowercase letters";
    case character_class::uppercase:
      return "uppercase letters";
    case character_class::digit:
      return "digits";
    case character_class::punctuation:
      return "symbols";
  }
  // Reached only for a value that is no enumerator; "" still has a data() that is not null for
  // class_short to print.
  return "";
}

// An argument shown in a problem is cut short after this many bytes.
constexpr std::size_t longest_shown = 40;

// Adds text to the problem; what does not fit the buffer is cut off.
void add(command_request& request, std::string_view text) {
  // Cannot wrap around: problem_length grows by at most the room left, here and in add_subject, so
  // it stays within the buffer's size.
  const std::size_t room = request.problem.size() - request.problem_length;
  const std::size_t taken = text.size() < room ? text.size() : room;
  if (taken == 0) {
    return;  // text.data() may be null
  }
  std::memcpy(request.problem.data() + request.problem_length, text.data(),
              taken);
  // No NUL is written after the text; problem_length alone says where it ends.
  request.problem_length += taken;
}

// Adds what the problem names, as show_as_typed shows it.
void add_subject(command_request& request, std::string_view subject,
                 std::size_t longest = longest_shown) {
  // Marks where in the problem the quoted part lies; it must be taken before show_as_typed moves
  // problem_length.
  request.subject_at = request.problem_length;
  // Writes straight into what is left of the buffer. The size returned never exceeds that span, so
  // a full buffer adds nothing.
  request.problem_length += show_as_typed(
      subject, longest,
      std::span<char>(request.problem).subspan(request.problem_length));
  request.subject_size = request.problem_length - request.subject_at;
}

// The character of `text` that begins at byte `at`, or its first byte
// when it is not UTF-8.
std::string_view character_at(std::string_view text, std::size_t at) {
  // `at` must lie within the text, as text[at] is read unchecked; the callers pass the index of
  // the byte they have just refused.
  const std::size_t size =
      utf8_sequence_size(static_cast<unsigned char>(text[at]));
  return part_of(text, at, size > 0 ? size : 1);
}

// Checks a set of symbols given with --symbols.
command_request checked_symbols(command_request request, std::string_view set) {
  // Needs a check of its own, since the loop below finds nothing wrong with an empty set.
  if (set.empty()) {
    return refusal(usage_error::symbols_empty);
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    // The first byte refused is also the start of its character, because every byte before it was
    // an ASCII mark; character_at can therefore show a multi-byte symbol whole.
    if (punctuation_marks.find(set[i]) == std::string_view::npos) {
      return refusal(usage_error::symbol_not_punctuation, character_at(set, i));
    }
    // find gives the first place of the mark, so any other place is a repeat: in "!#!" the mark at
    // 2 is found at 0 and '!' is reported. One byte is enough to show, the check above having let
    // only ASCII through.
    if (set.find(set[i]) != i) {
      return refusal(usage_error::symbol_twice, part_of(set, i, 1));
    }
  }
  return request;
}

// Checks the clipboard's seconds; `request` holds the count, which was
// given as `count`, of what is made, and `several` is the error for more
// than one.
command_request checked_copy(command_request request, std::string_view count,
                             const given_arguments& given,
                             usage_error several) {
  const std::string_view seconds = given_for(given, option_id::copy).value;
  // Judged before the seconds, so a count other than 1 is reported even when the seconds are wrong
  // too.
  if (request.count != 1) {
    // `-c 30 16`, read as a length of 30 and a count of 16, meant 30
    // seconds.
    const bool apart = several == usage_error::copy_of_passwords &&
                       seconds.data() == nullptr &&
                       count.data() == given.count_argument.data();
    // The pointers, not the texts, tell a COUNT argument from the value of -n: `-c 30 16` gets the
    // hint about attached seconds, while `-c -n 16` gets the plain error.
    return refusal(apart ? usage_error::copy_seconds_apart : several, count);
  }
  request.copy_seconds = clipboard_default_seconds;
  // Tests data() and not empty(): a value that was given but is empty must be judged, not replaced
  // by the default.
  if (seconds.data() != nullptr) {
    const whole_number number = read_number(seconds);
    if (!number.is_number) {
      return refusal(usage_error::copy_seconds_not_a_number, seconds);
    }
    // The sign and the overflow are flags beside the magnitude, so the magnitude's range alone
    // would let -30 pass as 30. The wording of the error spells out the limit, and must change
    // with clipboard_max_seconds.
    if (number.negative || number.too_large || number.magnitude == 0 ||
        number.magnitude > clipboard_max_seconds) {
      return refusal(usage_error::copy_seconds_out_of_range, seconds);
    }
    // The check above keeps the magnitude within clipboard_max_seconds, so the narrowing loses
    // nothing.
    request.copy_seconds = static_cast<unsigned>(number.magnitude);
  }
  return request;
}

// Reads COUNT, if given as `count`, into the request, or makes the request
// a refusal; in place, since the request is a few hundred bytes.
void check_count(command_request& request, std::string_view count) {
  // Without a COUNT the request keeps the count it came with.
  if (count.data() == nullptr) {
    return;
  }
  const whole_number number = read_number(count);
  if (!number.is_number) {
    // Overwrites the whole request, settings included; callers must look at problem_of before they
    // go on with it.
    request = refusal(usage_error::count_not_a_number, count);
  } else if (number.negative || number.magnitude == 0) {
    // Tested before too_large, so that a number both negative and too large is told it must be at
    // least 1, not that it exceeds the maximum.
    request = refusal(usage_error::count_below_one, count);
  } else if (number.too_large) {
    request = refusal(usage_error::count_too_large, count);
  } else {
    request.count = number.magnitude;
  }
}

// Checks what -w asks for: the number of words, the separator, the count
// and the clipboard's seconds, and that nothing that shapes only passwords
// is given with it.
command_request checked_passphrases(command_request request,
                                    const given_arguments& given) {
  // A COUNT argument comes only after a LENGTH, so this refuses both, and -n is the one way left
  // to give a count with --words.
  if (given.length.data() != nullptr) {
    return refusal(usage_error::words_and_length);
  }
  // Names the last such option: after `-w 5 --letter-first --pin` the error is about --pin.
  if (given.password_option != nullptr) {
    return refusal(usage_error::option_not_with_words,
                   given.password_option->name);
  }
  const std::string_view words = given_for(given, option_id::words).value;
  const whole_number number = read_number(words);
  if (!number.is_number) {
    return refusal(usage_error::words_not_a_number, words);
  }
  // The error's wording spells out 3 and 20, so it has to follow min_words and max_words.
  if (number.negative || number.too_large || number.magnitude < min_words ||
      number.magnitude > max_words) {
    return refusal(usage_error::words_out_of_range, words);
  }
  request.passphrase.words = static_cast<int>(number.magnitude);

  // Either the value of --separator, put there by judged, or the request's own default, which
  // passes through the same checks.
  const std::string_view separator = request.passphrase.separator;
  // The whole text is asked only about its length; its other problems are left to the loop, which
  // can name the character at fault.
  if (check_separator(separator) == separator_problem::too_long) {
    return refusal(usage_error::separator_too_long, separator);
  }
  for (std::size_t i = 0; i < separator.size(); ++i) {
    // Asking about one byte at a time finds the first one refused: for "-a-" that is the 'a' at 1,
    // and the error quotes only it.
    const separator_problem problem = check_separator(part_of(separator, i, 1));
    if (problem != separator_problem::none) {
      return refusal(problem == separator_problem::letter
                         ? usage_error::separator_letter
                         : usage_error::separator_not_printable,
                     character_at(separator, i));
    }
  }

  // Has to follow the number of words and the separator, since whether some passphrase fits in
  // --max-length depends on the settings already in the request.
  request = checked_word_choice(request, given);
  if (!problem_of(request).empty()) {
    return request;
  }

  const std::string_view count = given_for(given, option_id::count).value;
  check_count(request, count);
  // A refused count skips this step, as checked_copy could put a second error in the place of the
  // first.
  if (problem_of(request).empty() && given_for(given, option_id::copy).given) {
    request =
        checked_copy(request, count, given, usage_error::copy_of_passphrases);
  }
  // The action is set last, once nothing was refused, so a request with a problem does not ask for
  // passphrases.
  if (problem_of(request).empty()) {
    request.action = command_action::passphrases;
  }
  return request;
}

// A refusal for a class that the pools leave too few characters for
// `length`: `whole` is what the set given holds of it, `left` what is left
// after exclusions.
command_request class_short(int length, character_class short_of,
                            std::size_t whole, std::size_t left) {
  // Fewer left than the set held means that exclusions took some: at length 50, which takes 10
  // digits, `-x 0` gives "but only 9 are left". With equal sizes the set itself is too small:
  // --symbols='!#%' gives "but the set has only 3".
  const usage_error error =
      left < whole ? usage_error::class_short : usage_error::class_short_in_set;
  const std::string_view noun = plural_of(short_of);
  std::array<char, problem_size> problem{};
  // snprintf cuts a long text to the buffer and ends it with a NUL, which add relies on below to
  // find its length. The noun is a string_view, so its size goes along as the int that %.*s
  // expects.
  std::snprintf(problem.data(), problem.size(), wording_of(error).before.data(),
                length, taken_from(class_counts_for(length), short_of),
                static_cast<int>(noun.size()), noun.data(), left);
  command_request request;
  // Set by hand and not through refusal(error), which would add the unfilled format to the
  // problem.
  request.error = error;
  add(request, problem.data());
  return request;
}

// Whether the arguments ask for passwords fitted to rules.
bool asks_for_rules(const given_arguments& given) {
  // --site-rules counts even without --site, so that the pair is judged by checked_rule_passwords
  // and the option is not silently ignored. --letter-first is absent because it goes with both
  // kinds of passwords.
  return given_for(given, option_id::rules).given ||
         given_for(given, option_id::site).given ||
         given_for(given, option_id::site_rules).given ||
         given_for(given, option_id::no_symbols).given ||
         given_for(given, option_id::pin).given;
}

// Checks what the arguments ask of passwords.
command_request checked_passwords(const command_request& request,
                                  const given_arguments& given) {
  // Only reached without --words, so any option that shapes passphrases is out of place here, and
  // the last one given is named.
  if (given.passphrase_option != nullptr) {
    return refusal(usage_error::option_only_with_words,
                   given.passphrase_option->name);
  }
  return asks_for_rules(given) ? checked_rule_passwords(request, given)
                               : checked_standard_passwords(request, given);
}

}  // namespace

// `longest` counts bytes read from `text`, not bytes written, and the "..." comes on top: with 40,
// a text of 40 letters is shown whole, and one of 41 as 40 letters and "...".
std::size_t show_as_typed(std::string_view text, std::size_t longest,
                          std::span<char> out) {
  std::size_t used = 0;
  const auto put = [&out, &used](std::string_view part) {
    // `used` never passes out.size(), so this difference cannot wrap; a part that does not fit is
    // cut at the end of `out`.
    const std::size_t size = std::min(part.size(), out.size() - used);
    // An empty part may have a null data(), which memcpy must not be given even for zero bytes.
    if (size > 0) {
      std::memcpy(out.data() + used, part.data(), size);
    }
    used += size;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = part_of(text, at);
    const std::size_t size =
        utf8_sequence_size(static_cast<unsigned char>(rest.front()));
    // At least one byte is taken even where no character can begin, so the loop moves on.
    const std::string_view sequence = part_of(rest, 0, size > 0 ? size : 1);
    // Stops before a character that would cross the limit and never splits it: with a limit of 40,
    // a two-byte character at 39 is left out.
    if (at + sequence.size() > longest) {
      break;
    }
    // The sizes are compared first, so decode_utf8 is not handed a sequence cut off by the end of
    // the text or a byte that begins none.
    const bool printable =
        sequence.size() == size && is_printable(decode_utf8(sequence));
    put(printable ? sequence : std::string_view("?"));
    at += printable ? sequence.size() : 1;
  }
  // Text is left over only when the limit ended the loop.
  put(at < text.size() ? "..." : "");
  return used;
}

command_request refusal(usage_error error) {
  command_request request;
  request.error = error;
  add(request, wording_of(error).before);
  return request;
}

// The parts are joined in the order before, subject, after, tail: length_out_of_range with "5"
// gives "the length must be from 6 to 50, not 5". The tail is added as it is; only the subject
// goes through show_as_typed.
command_request refusal(usage_error error, std::string_view subject,
                        std::string_view tail) {
  command_request request = refusal(error);
  add_subject(request, subject);
  add(request, wording_of(error).after);
  add(request, tail);
  return request;
}

// Checks the characters given with -x: printable ASCII, the space included.
command_request checked_exclusions(command_request request,
                                   std::string_view excluded) {
  for (std::size_t i = 0; i < excluded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(excluded[i]);
    // The range leaves out DEL, just past '~', as well as the controls and every byte of a
    // non-ASCII character. As all bytes before it were ASCII, the one refused begins its
    // character.
    if (byte < ' ' || byte > '~') {
      return refusal(usage_error::excluded_not_ascii,
                     character_at(excluded, i));
    }
  }
  return request;
}

// The checks run in the order length, count, clipboard, symbols, exclusions and pools, and the
// first to fail decides the error. Without LENGTH the request's own length stands.
command_request checked_standard_passwords(command_request request,
                                           const given_arguments& given) {
  if (given.length.data() != nullptr) {
    const length_verdict verdict = classify_length(given.length);
    if (verdict.kind == answer_kind::not_a_number) {
      return refusal(usage_error::length_not_a_number, given.length);
    }
    // Whatever is a number but not accepted ends up here, too short and too long alike;
    // verdict.length is used only past this point.
    if (verdict.kind != answer_kind::accepted) {
      return refusal(usage_error::length_out_of_range, given.length);
    }
    request.length = verdict.length;
  }

  request = checked_count_and_copy(request, given);
  if (!problem_of(request).empty()) {
    return request;
  }

  // Goes by `given` and not by an empty value, so that an empty SET is refused by checked_symbols
  // and does not fall back to all the marks.
  const given_option& symbols_given = given_for(given, option_id::symbols);
  const std::string_view symbols =
      symbols_given.given ? symbols_given.value : punctuation_marks;
  const std::string_view excluded = given_for(given, option_id::exclude).value;
  if (symbols_given.given) {
    request = checked_symbols(request, symbols);
  }
  // Skipped after a refusal, or an error in the exclusions would replace the one about the
  // symbols.
  if (problem_of(request).empty()) {
    request = checked_exclusions(request, excluded);
  }
  if (!problem_of(request).empty()) {
    return request;
  }
  // The pools are made only from sets that passed their checks: distinct ASCII marks, and
  // printable ASCII to leave out.
  request.rules.pools = make_pools(
      symbols, excluded, given_for(given, option_id::exclude_similar).given);
  // Filled in by pools_suffice, and read only when that returns false.
  character_class short_of{};
  if (!pools_suffice(request.rules.pools, request.length, short_of)) {
    // Nothing excluded from it, a class can fall short only for the set of
    // symbols given.
    return class_short(request.length, short_of,
                       pool_of(make_pools(symbols), short_of).size(),
                       pool_of(request.rules.pools, short_of).size());
  }
  request.action = command_action::passwords;
  return request;
}

command_request checked_count_and_copy(command_request request,
                                       const given_arguments& given) {
  const std::string_view count_option =
      given_for(given, option_id::count).value;
  // Even two equal counts are refused: `-n 3 16 3` is an error that quotes the COUNT argument.
  if (count_option.data() != nullptr &&
      given.count_argument.data() != nullptr) {
    return refusal(usage_error::count_given_twice, given.count_argument);
  }
  // Must remain a view of the argument itself, since checked_copy compares its data() with that of
  // count_argument.
  const std::string_view count =
      count_option.data() != nullptr ? count_option : given.count_argument;
  check_count(request, count);
  if (problem_of(request).empty() && given_for(given, option_id::copy).given) {
    request =
        checked_copy(request, count, given, usage_error::copy_of_passwords);
  }
  return request;
}

command_request refusal_of_rules(const option& asking,
                                 std::string_view problem) {
  // Yields only the leading "--"; the option's name and the ": " are added by hand, as the subject
  // here is the problem and not the name.
  command_request request = refusal(usage_error::rules_unusable);
  add(request, asking.name);
  add(request, wording_of(usage_error::rules_unusable).after);
  // Shown already as the rules' reader shows what it quotes, and not cut.
  request.subject_at = request.problem_length;
  add(request, problem);
  // Measured from what was really added, so it stays right when the buffer cuts the problem short.
  request.subject_size = request.problem_length - request.subject_at;
  return request;
}

command_request refusal_of_length(const option& asking, int shortest,
                                  int longest, std::string_view length) {
  std::array<char, problem_size> before{};
  // For --pin with a range of 4 to 12 this makes "the length must be from 4 to 12 for --pin, not
  // ", and the length as typed follows.
  std::snprintf(before.data(), before.size(),
                wording_of(usage_error::rule_length_out_of_range).before.data(),
                shortest, longest, static_cast<int>(asking.name.size()),
                asking.name.data());
  command_request request;
  request.error = usage_error::rule_length_out_of_range;
  add(request, before.data());
  add_subject(request, length);
  return request;
}

command_request file_refusal(usage_error error, std::string_view path,
                             std::string_view tail) {
  command_request request = refusal(error);
  // Differs from refusal() in the limit alone: a path may take 100 bytes where an argument is cut
  // after 40.
  add_subject(request, path, longest_file_name_shown);
  add(request, wording_of(error).after);
  add(request, tail);
  return request;
}

command_request numbered_refusal(usage_error error,
                                 std::span<const std::size_t> numbers) {
  command_request request;
  request.error = error;
  std::size_t next = 0;
  for (const char c : wording_of(error).before) {
    // Once the numbers run out, a further '#' is kept as it stands; numbers beyond the last '#'
    // are ignored.
    if (c != '#' || next == numbers.size()) {
      // The view of the loop's own character is good only until the next turn, which suffices
      // because add copies it at once.
      add(request, {&c, 1});
      continue;
    }
    // Room for the 20 digits of 2^64 - 1, the largest 64-bit std::size_t.
    std::array<char, 20> digits{};
    std::size_t size = 0;
    // Digits are filled in from the end of the array: 305 puts '5' in the last place, then '0',
    // then '3'. The test of size makes the loop run once for 0, which would otherwise leave no
    // digit.
    for (std::size_t n = numbers[next++]; size == 0 || n > 0; n /= 10) {
      digits[digits.size() - ++size] = static_cast<char>('0' + n % 10);
    }
    add(request, {digits.data() + digits.size() - size, size});
  }
  return request;
}

command_request judged(const given_arguments& given) {
  command_request request;
  // An option that settles the request ended the reading.
  if (given_for(given, option_id::help).given) {
    request.action = command_action::help;
    return request;
  }
  if (given_for(given, option_id::version).given) {
    request.action = command_action::version;
    return request;
  }
  // The flags are copied before anything is judged. One that does not go with what is asked does
  // no harm, since password_option or passphrase_option then has the request refused.
  request.verbose = given_for(given, option_id::verbose).given;
  request.rules.letter_first = given_for(given, option_id::letter_first).given;
  const given_option& separator = given_for(given, option_id::separator);
  // Copied only when given, so that the request's default separator is not overwritten by an empty
  // one, while an empty value that was given does replace it.
  if (separator.given) {
    request.passphrase.separator = separator.value;
  }
  request.passphrase.capitalize = given_for(given, option_id::capitalize).given;
  request.passphrase.with_digit = given_for(given, option_id::with_digit).given;
  return given_for(given, option_id::words).given
             ? checked_passphrases(request, given)
             : checked_passwords(request, given);
}

}  // namespace passmint
