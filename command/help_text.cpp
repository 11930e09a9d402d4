// SPDX-License-Identifier: ISC
// The usage text of --help, its option lines made from the options table
// when the program is compiled.
#include <array>
#include <cstddef>
#include <string_view>

#include "command/command_line.h"
#include "command/options.h"

namespace passmint {
namespace {

constexpr std::string_view help_start =
    "Usage: passmint [OPTION]... [LENGTH [COUNT]]\n"
    "       passmint [OPTION]... -w WORDS\n"
    "       passmint\n"
    "Make strong random passwords of LENGTH characters, from 6 to 50 (16\n"
    "when options come without it): lowercase and uppercase letters, digits\n"
    "and punctuation in the shares 3:3:2:2, no character twice, in shuffled\n"
    "order. Without arguments, passmint asks for a length, shows a password\n"
    "and offers another.\n"
    "\n";

constexpr std::string_view help_end =
    "\n"
    "Under --rules, --site, --no-symbols or --pin, every password of the\n"
    "length that fits the rules is equally likely, and LENGTH runs from 4\n"
    "to what they allow (without it, 20, or 6 for --pin, brought into\n"
    "their range). LENGTH, COUNT, WORDS and MAX may be written with digits\n"
    "of any script.\n"
    "\n"
    "Exit status: 0 on success, 1 when the entropy source, standard input,\n"
    "standard output, the list of sites' rules or a word list's FILE\n"
    "fails, 2 for a usage error (a word list that cannot make sound\n"
    "passphrases among them).\n"
    "Manual: man passmint (Windows: windows.md beside passmint.exe).\n";

// Where an option's description starts; a longer heading has it start on
// the next line.
constexpr std::size_t description_column = 23;

// Writes text into `out`, or only counts it while `out` is null.
struct text_writer {
  char* out = nullptr;
  std::size_t size = 0;
};

constexpr void put(text_writer& w, std::string_view text) {
  for (const char c : text) {
    if (w.out != nullptr) {
      w.out[w.size] = c;
    }
    ++w.size;
  }
}

constexpr void pad_to(text_writer& w, std::size_t line_start,
                      std::size_t column) {
  while (w.size - line_start < column) {
    put(w, " ");
  }
}

// "  -n, --count=COUNT    make COUNT passwords, ...", and the lines of its
// description after the first, under it.
constexpr void put_option(text_writer& w, const option& o) {
  std::size_t line_start = w.size;
  put(w, "  ");
  if (o.letter != '\0') {
    put(w, "-");
    put(w, {&o.letter, 1});
    put(w, ", ");
  } else {
    put(w, "    ");
  }
  put(w, "--");
  put(w, o.name);
  if (o.takes == option_value::required) {
    put(w, "=");
    put(w, o.value_name);
  } else if (o.takes == option_value::optional) {
    put(w, "[=");
    put(w, o.value_name);
    put(w, "]");
  }
  if (w.size - line_start >= description_column) {
    put(w, "\n");
    line_start = w.size;
  }
  for (const char c : o.help) {
    pad_to(w, line_start, description_column);
    put(w, {&c, 1});
    if (c == '\n') {
      line_start = w.size;
    }
  }
  put(w, "\n");
}

constexpr text_writer write_help(text_writer w) {
  put(w, help_start);
  for (const option& o : options) {
    put_option(w, o);
  }
  put(w, help_end);
  return w;
}

constexpr std::size_t help_size = write_help({}).size;

constexpr std::array<char, help_size> help_chars = [] {
  std::array<char, help_size> text{};
  write_help({text.data()});
  return text;
}();

}  // namespace

constinit const std::string_view help_text(help_chars.data(),
                                           help_chars.size());

}  // namespace passmint
