// SPDX-License-Identifier: ISC
// Reads arbitrary bytes as a word list and holds the result to what the
// passphrases rely on: either a list whose every word is letters as
// written, in its composed form, distinct, none the beginning of another
// without a separator, laid out by length; or one problem of a known form,
// naming a line the input has. The first byte picks the settings (capitals,
// no separator); the rest is followed by enough sound words for a list,
// so that most inputs reach the checks of a whole list.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "composition/word_list_reader.h"
#include "text/code_points.h"
#include "text/word_forms.h"

namespace {

// An unmet expectation aborts the process, which libFuzzer reports as a crash and keeps the input
// for. `what` should name the broken rule, since it is the only detail printed here.
void check(bool holds, const char* what) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "word list: %s\n", what);
  std::abort();
}

// The problems and notes the reader can give; '#' stands for a number.
constexpr std::array<std::string_view, 12> problem_forms = {
    "line #: not UTF-8",
    "line #: a word without a number, where line # has one",
    "line #: a number before the word, where line # has none",
    "line #: a number without a word",
    "line #: a word of more than 128 bytes",
    "line #: the same word as line #",
    "line #: the same word as line # once composed (NFC)",
    "line #: the same word as line # once capitalized",
    "line #: the word begins the word on line #, and no separator tells "
    "them apart",
    "larger than 4 MiB, the most a word list may be",
    "more than 1048576 words, the most a word list may hold",
    "# words, fewer than the 1024 a word list needs",
};
constexpr std::array<std::string_view, 2> left_out_forms = {
    "left out the word on line #, which is not letters only",
    "left out # words that are not letters only, the first on line #",
};

// Whether `text` is `form` with a number of one or more digits for each '#'.
bool matches(std::string_view text, std::string_view form) {
  while (!form.empty()) {
    if (form.front() == '#') {
      std::size_t digits = 0;
      while (digits < text.size() && text[digits] >= '0' &&
             text[digits] <= '9') {
        ++digits;
      }
      if (digits == 0) {
        return false;
      }
      text.remove_prefix(digits);
    } else if (text.empty() || text.front() != form.front()) {
      return false;
    } else {
      text.remove_prefix(1);
    }
    form.remove_prefix(1);
  }
  // Text left over after the whole form is a mismatch, so a form cannot match as a mere beginning.
  return text.empty();
}

template <std::size_t n>
bool matches_one(std::string_view text,
                 const std::array<std::string_view, n>& forms) {
  for (const std::string_view form : forms) {
    if (matches(text, form)) {
      return true;
    }
  }
  return false;
}

// Sound words to follow the input: "ж" and three of eleven letters.
const std::string& sound_words() {
  // Built on the first call and kept, as each input that gets these words gets the same ones.
  // Eleven letters in three places make 1331 combinations, enough for the 1024 a list needs. The
  // words are distinct and all four characters long, so none can begin another and be refused
  // without a separator.
  static const std::string words = [] {
    const std::array<std::string_view, 11> letters = {
        "а", "б", "в", "г", "д", "е", "з", "и", "к", "л", "м"};
    std::string text;
    std::uint32_t count = 0;
    for (const std::string_view a : letters) {
      for (const std::string_view b : letters) {
        for (const std::string_view c : letters) {
          if (count++ < passmint::min_list_words) {
            text +=
                "ж" + std::string(a) + std::string(b) + std::string(c) + "\n";
          }
        }
      }
    }
    return text;
  }();
  return words;
}

// A last line without a line end counts too: "a\nb" has 2 lines, "a\n" has 1 and an empty text has
// 0.
std::size_t lines_in(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) {
    lines += c == '\n' ? 1U : 0U;
  }
  return text.empty() || text.back() == '\n' ? lines : lines + 1;
}

std::size_t characters_of(std::string_view word) {
  std::size_t characters = 0;
  for (const char c : word) {
    // UTF-8 continuation bytes look like 10xxxxxx, so counting all other bytes counts code points:
    // "жа" is 4 bytes and 2 characters.
    characters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1U : 0U;
  }
  return characters;
}

void check_word(std::string_view word, bool capitalize) {
  check(!word.empty() && word.size() <= passmint::longest_word_size,
        "a word empty or too long");
  std::array<char, passmint::longest_word_size * 2> form{};
  // Composing a word that is already composed must give back the same bytes. The size is compared
  // first, so the buffer is viewed only when it was filled to that length.
  check(passmint::composed_form(word, form) == word.size() &&
            std::string_view(form.data(), word.size()) == word,
        "a word not in its composed form");
  bool first = true;
  while (!word.empty()) {
    const std::size_t size =
        passmint::utf8_sequence_size(static_cast<unsigned char>(word.front()));
    // This must come before the word is cut: a size of 0 would never shorten it and the loop would
    // not end.
    check(size > 0 && size <= word.size(), "a word not UTF-8");
    const char32_t c = passmint::decode_utf8(word.substr(0, size));
    check(c != passmint::no_code_point, "a word not UTF-8");
    if (first) {
      check(passmint::may_begin_word(c),
            "a word begins with other than a "
            "letter");
      // Only the first character is held to this. One that is its own title case passes, so
      // letters without a capital are accepted.
      check(!capitalize || passmint::title_case(c) == c,
            "a word without its capital");
    } else {
      check(passmint::word_character_of(c) != passmint::word_character::other,
            "a word holds other than letters and marks");
    }
    first = false;
    word.remove_prefix(size);
  }
}

void check_list(const passmint::word_list_reading& reading,
                const passmint::passphrase_settings& settings) {
  const passmint::word_list& list = reading.list;
  check(list.count == reading.kept && list.count >= passmint::min_list_words &&
            list.count <= passmint::max_list_words,
        "a count out of range");
  std::set<std::string_view> words;
  std::uint32_t longest = 0;
  // Group c spans the indices from length_starts[c] up to length_starts[c + 1], so the table needs
  // an entry at longest_characters + 1.
  for (std::uint32_t c = 0; c <= list.longest_characters; ++c) {
    check(list.length_starts[c] <= list.length_starts[c + 1],
          "lengths out of order");
    for (std::uint32_t i = list.length_starts[c]; i < list.length_starts[c + 1];
         ++i) {
      const std::string_view word = passmint::word_at(list, i);
      check(characters_of(word) == c, "a word in another length's group");
      check_word(word, settings.capitalize);
      check(words.insert(word).second, "a word twice");
      longest = std::max(longest, static_cast<std::uint32_t>(word.size()));
    }
  }
  // With the starts already known to rise or stay equal, beginning at 0 and ending at the count
  // means the loops above saw each index exactly once.
  check(list.length_starts[0] == 0 &&
            list.length_starts[list.longest_characters + 1] == list.count,
        "the groups do not hold the list");
  // `longest` is measured in bytes, unlike longest_characters: a word of four two-byte letters
  // counts as 8 here and as 4 there.
  check(longest == list.longest, "another longest word");
  // Runs once the set is full, since a word's beginning may sit in any group. Joined without a
  // separator, "car" and "cart" could make phrases that split in two ways. A cut inside a
  // character is harmless, because each word in the set is already known to be whole UTF-8.
  if (settings.separator.empty()) {
    for (const std::string_view word : words) {
      for (std::size_t size = 1; size < word.size(); ++size) {
        check(words.count(word.substr(0, size)) == 0,
              "a word begins another without a separator");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  passmint::passphrase_settings settings{6};
  settings.capitalize = (data[0] & 1U) != 0;
  settings.separator = (data[0] & 2U) != 0 ? "" : "-";
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A first byte of 3 sets capitals and no separator, and still adds the sound words; 7 sets the
  // same and leaves the input alone. The line end keeps the input's last line from running into
  // the first sound word.
  if ((data[0] & 4U) == 0) {
    text += '\n';
    text += sound_words();
  }
  // Counted after the sound words are added, because a problem may lie on one of their lines.
  const std::size_t lines = lines_in(text);

  const passmint::word_list_reading reading =
      passmint::read_word_list(text, settings);
  // Both descriptions are written into this buffer, so `problem` has to be checked before the note
  // on left-out words overwrites it.
  std::array<char, 256> out{};
  const std::string_view problem(
      out.data(), passmint::describe_word_list_problem(reading, out));
  if (reading.problem == passmint::word_list_problem::none) {
    check(problem.empty(), "a text for no problem");
    check_list(reading, settings);
  } else {
    check(matches_one(problem, problem_forms), "a problem of no known form");
    check(reading.line <= lines && reading.other_line <= lines,
          "a line the input does not have");
    check(!reading.same_once_capitalized || settings.capitalize,
          "capitals blamed without capitals");
    check(reading.problem != passmint::word_list_problem::begins_another ||
              settings.separator.empty(),
          "a beginning refused with a separator");
  }
  const std::string_view left_out(
      out.data(), passmint::describe_words_left_out(reading, out));
  // Checked for accepted and refused lists alike: the note is empty exactly when no word was left
  // out.
  check(reading.left_out == 0 ? left_out.empty()
                              : matches_one(left_out, left_out_forms) &&
                                    reading.first_left_out <= lines,
        "a note of the words left out of no known form");
  return 0;
}
