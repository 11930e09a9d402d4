// SPDX-License-Identifier: ISC
#include "composition/word_list_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/code_points.h"
#include "text/views.h"
#include "text/word_forms.h"

namespace passmint {
namespace {

// The words as written take at most twice the file's bytes: the composed
// form of a letter or a mark is at most twice its UTF-8 (U+0344 becomes
// U+0308 U+0301), a capital at most one byte more than its small letter
// (ɐ, Ɐ), and every word has a line end that it does not keep.
constexpr std::size_t max_letters = 2 * max_word_list_size;

// A list's words in static storage: read in the file's order, then laid
// out by length. Nothing of a list is a secret.
struct list_storage {
  std::array<char, max_letters + word_read_width> read_letters;
  std::array<std::uint32_t, max_list_words + 1> read_starts;
  std::array<std::uint32_t, max_list_words> lines;  // each word's line
  std::array<char, max_letters + word_read_width> letters;
  std::array<std::uint32_t, max_list_words + 1> starts;
  std::array<std::uint32_t, longest_word_size + 2> length_starts;
  // Open addressing over the words' hashes: a word's index + 1, or 0.
  std::array<std::uint32_t, std::size_t{2} * max_list_words> table;
};
list_storage storage;

// Where a word is worked on: its composed form, capitalized, composed
// again. The composed form of longest_composed_input bytes takes at most
// twice as many.
std::array<char, 2 * longest_composed_input> composed;
std::array<char, 2 * longest_composed_input> written;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(char c) {
  constexpr unsigned char continuation_mask = 0xC0;
  constexpr unsigned char continuation_bits = 0x80;
  return (static_cast<unsigned char>(c) & continuation_mask) ==
         continuation_bits;
}

// The first code point of `text`, taken off it; no_code_point for bytes
// that are not UTF-8 (one byte is taken then).
char32_t take_code_point(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  }
  const std::size_t size = utf8_sequence_size(lead);
  const char32_t c =
      size == 0 ? no_code_point : decode_utf8(part_of(text, 0, size));
  text.remove_prefix(c == no_code_point ? 1 : size);
  return c;
}

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    if (take_code_point(text) == no_code_point) {
      return false;
    }
  }
  return true;
}

// A line's parts: its word, and what else it holds.
enum class line_form : std::uint8_t { blank, plain, numbered, number_only };
struct list_line {
  line_form form;
  std::string_view word;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A line without its line end. A word begins with a letter, so a line that
// begins with a digit is numbered: digits, white space, the word.
list_line parse_line(std::string_view line) {
  line = trimmed(line);
  if (line.empty()) {
    return {line_form::blank, line};
  }
  std::size_t digits = 0;
  while (digits < line.size() && is_ascii_digit(line[digits])) {
    ++digits;
  }
  if (digits == line.size()) {
    return {line_form::number_only, {}};
  }
  if (digits > 0 && is_blank(line[digits])) {
    return {line_form::numbered, trimmed(part_of(line, digits))};
  }
  return {line_form::plain, line};
}

// Hands out the lines of `text` one at a time, numbered from 1, without
// their line ends (LF, or CR LF).
struct line_cursor {
  std::string_view rest;
  std::size_t number = 0;
};

bool next_line(line_cursor& cursor, std::string_view& line) {
  if (cursor.rest.empty()) {
    return false;
  }
  const std::size_t end = cursor.rest.find('\n');
  line = part_of(cursor.rest, 0, end);
  cursor.rest.remove_prefix(end == std::string_view::npos ? cursor.rest.size()
                                                          : end + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  ++cursor.number;
  return true;
}

// The word on line `number` of `bytes`, as the file has it.
std::string_view word_on_line(std::string_view bytes, std::size_t number) {
  line_cursor cursor{bytes};
  std::string_view line;
  while (next_line(cursor, line)) {
    if (cursor.number == number) {
      return parse_line(line).word;
    }
  }
  return {};
}

// `word` as passphrases write it, in `written`: its composed form, with a
// capital first when `capitalize`; its size, or more than longest_word_size
// when it is too long. Capitalizing may compose anew (ẛ is ẛ, and Ṡ as a
// capital) and change the size in bytes (ı, I) and in characters.
std::size_t written_form(std::string_view word, bool capitalize) {
  constexpr std::size_t too_long = longest_word_size + 1;
  std::size_t size = composed_form(word, composed);
  if (size > longest_word_size * 2) {
    return too_long;
  }
  std::string_view form(composed.data(), size);
  if (capitalize && !form.empty()) {
    std::string_view rest = form;
    const char32_t first = take_code_point(rest);
    std::array<char, 4> capital{};
    const std::size_t capital_size =
        encode_utf8(title_case(first), capital.data());
    std::memcpy(written.data(), capital.data(), capital_size);
    std::memcpy(written.data() + capital_size, rest.data(), rest.size());
    size = capital_size + rest.size();
    if (title_case(first) != first && !below_combining_marks(rest)) {
      size = composed_form({written.data(), size}, composed);
      std::memcpy(written.data(), composed.data(),
                  size <= composed.size() ? size : 0);
    }
  } else {
    std::memcpy(written.data(), form.data(), size);
  }
  return size <= longest_word_size ? size : too_long;
}

// Whether a word holds only letters and combining marks. Its composed
// form, and its capital, hold the same: Unicode composes and decomposes a
// letter only with letters and marks, and nothing else into either.
bool is_letters_and_marks(std::string_view word) {
  while (!word.empty()) {
    if (word_character_of(take_code_point(word)) == word_character::other) {
      return false;
    }
  }
  return true;
}

// Whether a word as written may be drawn: letters and combining marks, the
// first a letter that joins nothing before it.
bool is_drawable(std::string_view word) {
  return !word.empty() && is_letters_and_marks(word) &&
         may_begin_word(take_code_point(word));
}

std::size_t characters_of(std::string_view word) {
  std::size_t characters = 0;
  for (const char c : word) {
    characters += is_continuation(c) ? 0U : 1U;
  }
  return characters;
}

std::string_view read_word(std::uint32_t i) {
  return {storage.read_letters.data() + storage.read_starts[i],
          storage.read_starts[i + 1] - storage.read_starts[i]};
}

// FNV-1a, one byte at a time, so that every beginning of a word is hashed
// on the way to the whole.
constexpr std::uint64_t hash_basis = 0xCBF29CE484222325U;
constexpr std::uint64_t hash_prime = 0x100000001B3U;
std::uint64_t hash_step(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * hash_prime;
}
std::uint64_t hash_of(std::string_view word) {
  std::uint64_t hash = hash_basis;
  for (const char c : word) {
    hash = hash_step(hash, c);
  }
  return hash;
}

struct word_table {
  std::uint32_t mask;
};

std::uint32_t first_slot(const word_table& table, std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash ^ (hash >> 32U)) & table.mask;
}

// The index of the word of `hash` that is `word`, or max_list_words.
std::uint32_t find_word(const word_table& table, std::uint64_t hash,
                        std::string_view word) {
  for (std::uint32_t slot = first_slot(table, hash); storage.table[slot] != 0;
       slot = (slot + 1) & table.mask) {
    if (read_word(storage.table[slot] - 1) == word) {
      return storage.table[slot] - 1;
    }
  }
  return max_list_words;
}

// Fills the table with the words, in the file's order; a word already
// there is the list's first repeated word: its problem in `reading`.
word_table fill_table(std::uint32_t count, word_list_reading& reading) {
  std::uint32_t size = 2;
  while (size < 2 * count) {
    size *= 2;
  }
  const word_table table{size - 1};
  std::memset(storage.table.data(), 0, size * sizeof storage.table[0]);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t hash = hash_of(read_word(i));
    std::uint32_t slot = first_slot(table, hash);
    for (; storage.table[slot] != 0; slot = (slot + 1) & table.mask) {
      const std::uint32_t other = storage.table[slot] - 1;
      if (read_word(other) == read_word(i)) {
        reading.problem = word_list_problem::twice;
        reading.line = storage.lines[i];
        reading.other_line = storage.lines[other];
        return table;
      }
    }
    storage.table[slot] = i + 1;
  }
  return table;
}

// Why two lines whose words are written alike differ, if their bytes do.
void explain_twice(std::string_view bytes, const passphrase_settings& settings,
                   word_list_reading& reading) {
  const std::string_view word = word_on_line(bytes, reading.line);
  const std::string_view other = word_on_line(bytes, reading.other_line);
  if (word == other) {
    return;
  }
  const std::size_t size = written_form(word, false);
  std::array<char, 2 * longest_word_size> first{};
  std::memcpy(first.data(), written.data(), std::min(size, first.size()));
  const bool composed_alike =
      written_form(other, false) == size &&
      std::memcmp(first.data(), written.data(), size) == 0;
  reading.same_once_composed = composed_alike;
  reading.same_once_capitalized = !composed_alike && settings.capitalize;
}

// The first word, in the file's order, that a shorter one begins.
void find_beginnings(const word_table& table, std::uint32_t count,
                     word_list_reading& reading) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view word = read_word(i);
    std::uint64_t hash = hash_basis;
    for (std::size_t k = 0; k + 1 < word.size(); ++k) {
      hash = hash_step(hash, word[k]);
      if (is_continuation(word[k + 1])) {
        continue;
      }
      const std::uint32_t shorter =
          find_word(table, hash, part_of(word, 0, k + 1));
      if (shorter != max_list_words) {
        reading.problem = word_list_problem::begins_another;
        reading.line = storage.lines[shorter];
        reading.other_line = storage.lines[i];
        return;
      }
    }
  }
}

// Lays the words out by length in characters, shorter first, each length
// in the file's order, and makes the list of them.
word_list lay_out(std::uint32_t count) {
  std::array<std::uint32_t, longest_word_size + 2> words_of_length{};
  std::array<std::uint32_t, longest_word_size + 2> bytes_of_length{};
  std::uint32_t longest = 0;
  std::uint32_t longest_characters = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view word = read_word(i);
    const std::size_t characters = characters_of(word);
    ++words_of_length[characters];
    bytes_of_length[characters] += static_cast<std::uint32_t>(word.size());
    longest = std::max(longest, static_cast<std::uint32_t>(word.size()));
    longest_characters =
        std::max(longest_characters, static_cast<std::uint32_t>(characters));
  }
  // Where each length's words and their letters go.
  std::array<std::uint32_t, longest_word_size + 2> next_word{};
  std::array<std::uint32_t, longest_word_size + 2> next_byte{};
  std::uint32_t words = 0;
  std::uint32_t bytes = 0;
  for (std::size_t c = 0; c <= longest_characters; ++c) {
    storage.length_starts[c] = words;
    next_word[c] = words;
    next_byte[c] = bytes;
    words += words_of_length[c];
    bytes += bytes_of_length[c];
  }
  storage.length_starts[longest_characters + 1] = words;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view word = read_word(i);
    const std::size_t c = characters_of(word);
    storage.starts[next_word[c]++] = next_byte[c];
    std::memcpy(storage.letters.data() + next_byte[c], word.data(),
                word.size());
    next_byte[c] += static_cast<std::uint32_t>(word.size());
  }
  storage.starts[count] = bytes;
  return {storage.letters.data(),       storage.starts.data(), count, longest,
          storage.length_starts.data(), longest_characters};
}

// Text written into a buffer, cut short where it does not fit.
struct text_writer {
  std::span<char> out;
  std::size_t used = 0;
};

void put(text_writer& text, std::string_view part) {
  const std::size_t size = std::min(part.size(), text.out.size() - text.used);
  std::memcpy(text.out.data() + text.used, part.data(), size);
  text.used += size;
}

void put(text_writer& text, std::size_t number) {
  std::array<char, 20> digits{};
  std::size_t size = 0;
  do {
    digits[digits.size() - ++size] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  put(text, {digits.data() + digits.size() - size, size});
}

}  // namespace

word_list_reading read_word_list(std::string_view bytes,
                                 const passphrase_settings& settings) {
  word_list_reading reading;
  const auto fail = [&reading](word_list_problem problem, std::size_t line,
                               std::size_t other_line = 0) {
    reading.problem = problem;
    reading.line = line;
    reading.other_line = other_line;
    return reading;
  };
  if (bytes.size() > max_word_list_size) {
    return fail(word_list_problem::too_large, 0);
  }
  line_cursor cursor{bytes};
  if (begins_with(bytes, byte_order_mark)) {
    cursor.rest.remove_prefix(byte_order_mark.size());
  }
  std::size_t first_line = 0;  // the first that holds a word: its form
  bool numbered = false;       // holds for every line
  std::uint32_t count = 0;
  std::size_t used = 0;
  std::string_view text;
  while (next_line(cursor, text)) {
    const std::size_t number = cursor.number;
    if (!is_utf8(text)) {
      return fail(word_list_problem::not_utf8, number);
    }
    const list_line line = parse_line(text);
    if (line.form == line_form::blank) {
      continue;
    }
    if (line.form == line_form::number_only) {
      return fail(word_list_problem::no_word, number);
    }
    if (first_line == 0) {
      first_line = number;
      numbered = line.form == line_form::numbered;
    } else if ((line.form == line_form::numbered) != numbered) {
      return fail(numbered ? word_list_problem::number_missing
                           : word_list_problem::number_unexpected,
                  number, first_line);
    }
    // A line of anything but letters, a comment or a phrase, is left out
    // however long it is.
    std::size_t size = 0;
    if (is_letters_and_marks(line.word)) {
      size = written_form(line.word, settings.capitalize);
      if (size > longest_word_size) {
        return fail(word_list_problem::too_long, number);
      }
    }
    const std::string_view word(written.data(), size);
    if (!is_drawable(word)) {
      if (reading.left_out++ == 0) {
        reading.first_left_out = number;
      }
      continue;
    }
    if (count == max_list_words) {
      return fail(word_list_problem::too_many, 0);
    }
    if (size > max_letters - used) {
      return fail(word_list_problem::too_large, 0);
    }
    std::memcpy(storage.read_letters.data() + used, word.data(), size);
    storage.lines[count] = static_cast<std::uint32_t>(number);
    used += size;
    storage.read_starts[++count] = static_cast<std::uint32_t>(used);
  }
  reading.kept = count;
  if (count < min_list_words) {
    return fail(word_list_problem::too_few, 0);
  }
  const word_table table = fill_table(count, reading);
  if (reading.problem == word_list_problem::twice) {
    explain_twice(bytes, settings, reading);
    return reading;
  }
  if (settings.separator.empty()) {
    find_beginnings(table, count, reading);
    if (reading.problem != word_list_problem::none) {
      return reading;
    }
  }
  reading.list = lay_out(count);
  return reading;
}

std::size_t describe_word_list_problem(const word_list_reading& reading,
                                       std::span<char> out) {
  text_writer text{out};
  using enum word_list_problem;
  const word_list_problem problem = reading.problem;
  if (problem != none && problem != too_large && problem != too_many &&
      problem != too_few) {
    put(text, "line ");
    put(text, reading.line);
    put(text, ": ");
  }
  switch (problem) {
    case none:
      break;
    case too_large:
      put(text, "larger than ");
      put(text, max_word_list_size >> 20U);
      put(text, " MiB, the most a word list may be");
      break;
    case not_utf8:
      put(text, "not UTF-8");
      break;
    case number_missing:
      put(text, "a word without a number, where line ");
      put(text, reading.other_line);
      put(text, " has one");
      break;
    case number_unexpected:
      put(text, "a number before the word, where line ");
      put(text, reading.other_line);
      put(text, " has none");
      break;
    case no_word:
      put(text, "a number without a word");
      break;
    case too_long:
      put(text, "a word of more than ");
      put(text, longest_word_size);
      put(text, " bytes");
      break;
    case twice:
      put(text, "the same word as line ");
      put(text, reading.other_line);
      put(text, reading.same_once_composed      ? " once composed (NFC)"
                : reading.same_once_capitalized ? " once capitalized"
                                                : "");
      break;
    case begins_another:
      put(text, "the word begins the word on line ");
      put(text, reading.other_line);
      put(text, ", and no separator tells them apart");
      break;
    case too_many:
      put(text, "more than ");
      put(text, max_list_words);
      put(text, " words, the most a word list may hold");
      break;
    case too_few:
      put(text, reading.kept);
      put(text, " words, fewer than the ");
      put(text, min_list_words);
      put(text, " a word list needs");
      break;
  }
  return text.used;
}

std::size_t describe_words_left_out(const word_list_reading& reading,
                                    std::span<char> out) {
  text_writer text{out};
  if (reading.left_out == 1) {
    put(text, "left out the word on line ");
    put(text, reading.first_left_out);
    put(text, ", which is not letters only");
  } else if (reading.left_out > 1) {
    put(text, "left out ");
    put(text, reading.left_out);
    put(text, " words that are not letters only, the first on line ");
    put(text, reading.first_left_out);
  }
  return text.used;
}

}  // namespace passmint
