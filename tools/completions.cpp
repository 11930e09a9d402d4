// SPDX-License-Identifier: ISC
// Each shell's script is a fixed text, written here as that shell reads it,
// with the table's parts filled in where it says @NAME@: the options it
// offers, those after which the next word is a value, and what a value
// completes to. All four read the words before the cursor as the parser
// does (command_line.cpp), so that a value is never taken for an option.
#include "tools/completions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace passmint {
namespace {

using fills = std::vector<std::pair<std::string_view, std::string>>;

// The parts one after another. (Rather than "text" + std::string, which
// GCC 12 takes for an overlapping copy at -O3 and warns of.)
template <typename... Parts>
std::string joined(const Parts&... parts) {
  // Each part is viewed as a string_view, so literals, strings and views mix freely. A single char
  // does not convert and has to be made a string first.
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// `text` with each @NAME@ of `values` replaced by its value.
std::string filled(std::string_view text, const fills& values) {
  // The pairs are applied in turn to the whole script, so a value that holds the @NAME@ of a later
  // pair has that replaced too. The search goes on behind each inserted value, so a value that
  // holds its own @NAME@ cannot make it loop.
  std::string script(text);
  for (const auto& [name, value] : values) {
    const std::string key = joined("@", name, "@");
    for (std::size_t at = script.find(key); at != std::string::npos;
         at = script.find(key, at + value.size())) {
      script.replace(at, key.size(), value);
    }
  }
  return script;
}

std::string long_form(const option& o) { return joined("--", o.name); }

// The braces list two characters. Callers check first that the option has a letter, or the text
// would hold a NUL.
std::string short_form(const option& o) { return {'-', o.letter}; }

// The option's lines of --help as one.
std::string described(const option& o) {
  std::string text(o.help);
  for (char& c : text) {
    if (c == '\n') {
      c = ' ';
    }
  }
  return text;
}

// `text` with each of `special` preceded by `escape`.
std::string escaped(std::string_view text, std::string_view special,
                    std::string_view escape) {
  // One pass over the source text, so an escape just added is never escaped again, even where
  // `escape` is itself one of `special`.
  std::string out;
  for (const char c : text) {
    if (special.find(c) != std::string_view::npos) {
      out += escape;
    }
    out += c;
  }
  return out;
}

// In single quotes, for sh and zsh (fish and PowerShell quote otherwise).
std::string sh_quoted(std::string_view text) {
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  return joined("'", escaped(text, "'", "'\\'"), "'");
}

// Whether the next word is the option's value when none is attached.
bool takes_next(const option& o) { return o.takes == option_value::required; }

// Whether another of its kind may follow its letter in one word (-vB).
bool is_flag(const option& o) {
  // An option that settles the run is no flag here: group_ending_in catches it as the last letter
  // instead, through settling_group.
  return o.takes == option_value::none && !o.settles;
}

bool settles(const option& o) { return o.settles; }

template <typename Keep>
std::string letters(std::span<const option> table, Keep keep) {
  std::string out;
  for (const option& o : table) {
    // An option without a letter holds '\0', which must not get into a regular expression.
    if (o.letter != '\0' && keep(o)) {
      out += o.letter;
    }
  }
  return out;
}

// The long forms of the options `keep` keeps, each with `between` before.
template <typename Keep>
std::string long_forms(std::span<const option> table, Keep keep,
                       std::string_view between) {
  // The first form has `between` before it as well. Callers either cut it off or put the list
  // straight after other text, as the templates do with --@SETTLING@.
  std::string out;
  for (const option& o : table) {
    if (keep(o)) {
      out += between;
      out += long_form(o);
    }
  }
  return out;
}

// Whether its value, in the next word or attached, has something to offer.
bool offers_values(const option& o) {
  return o.kind == value_kind::file || o.kind == value_kind::word;
}

// The regular expression (POSIX's extended, and .NET's) of a word of short
// options that ends in one that `keep` keeps, its letter caught: options
// that take no value may come before it (-vh, -vn). `end` follows: "$"
// where it must end the word. Empty where `keep` keeps no letter.
template <typename Keep>
std::string group_ending_in(std::span<const option> table, Keep keep,
                            std::string_view end) {
  // With flag v and kept letter n this gives ^-[v]*([n])$, which matches -n and -vn and catches n.
  // The letters go into the brackets unescaped, so none may have a meaning of its own there.
  // Without flags the first brackets are left out, as an empty pair is no valid expression.
  const std::string flags = letters(table, is_flag);
  const std::string last = letters(table, keep);
  if (last.empty()) {
    return "";
  }
  return joined("^-", flags.empty() ? "" : joined("[", flags, "]*"), "([", last,
                "])", end);
}

std::string settling_group(std::span<const option> table) {
  // No anchor at the end: whatever follows a settling letter in its word, the run is settled.
  return group_ending_in(table, settles, "");
}

std::string valued_group(std::span<const option> table) {
  // The anchor tells a value to come from one attached: -n takes the next word, -n5 does not
  // match.
  return group_ending_in(table, takes_next, "$");
}

// A placeholder at the start of a line is filled with whole lines, indentation and newline
// included, so an empty one leaves no trace. In the inner case the long options that take the next
// word must stand before --*, which swallows the other long ones, so that -* sees only words of
// short options. In the last case a value that has no branch of its own gets no suggestions, and
// '' means that no value is awaited.
constexpr std::string_view bash_text =
    R"(# bash completion for passmint                            -*- shell-script -*-
# Made from passmint's options table (command/options.h) when it was built.

_passmint()
{
    local cur prev words cword split
    _init_completion -s || return

    # Read the words before this one as passmint does: nothing follows
    # --help, --version or --, and an option that needs a value takes the
    # next word when none is attached.
    local i value_of=
    for ((i = 1; i < cword; i++)); do
        if [[ $value_of ]]; then
            value_of=
            continue
        fi
        case ${words[i]} in
            --@SETTLING@) return ;;
@TAKING_NEXT@            --*) ;;
            -*)
@GROUPS@                ;;
        esac
    done
    # A value attached to a long option (--option=value), split off.
    if [[ ! $value_of ]] && $split; then
        value_of=$prev
    fi

    case $value_of in
@VALUES@        '')
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '@NAMES@' -- "$cur"))
            fi
            ;;
    esac
} &&
    complete -F _passmint passmint
)";

std::string bash_script(std::span<const option> table) {
  std::string taking_next = long_forms(table, takes_next, " | ");
  if (!taking_next.empty()) {
    // Drops the " | " before the first form. The check above matters: substr(3) throws on an empty
    // string, and a branch without a pattern is no valid case.
    taking_next = joined("            ", taking_next.substr(3),
                         ") value_of=${words[i]} ;;\n");
  }
  std::string groups;
  const std::string indent(16, ' ');
  // An empty expression gets no branch. The first one written opens with "if", the next with
  // "elif", and "fi" follows only if there was one. The letter caught, say n, becomes value_of=-n,
  // which is how the branches in @VALUES@ name the option.
  for (const auto& [regex, then] :
       {std::pair{settling_group(table), "return"},
        std::pair{valued_group(table), "value_of=-${BASH_REMATCH[1]}"}}) {
    if (!regex.empty()) {
      groups +=
          joined(indent, groups.empty() ? "if" : "elif", " [[ ${words[i]} =~ ",
                 regex, " ]]; then\n", indent, "    ", then, "\n");
    }
  }
  if (!groups.empty()) {
    groups += joined(indent, "fi\n");
  }
  std::string values;
  // Starts with a space, which substr(1) cuts off below, so the table must hold at least one
  // option.
  std::string names = long_forms(
      table, [](const option&) { return true; }, " ");
  for (const option& o : table) {
    std::string forms = long_form(o);
    if (o.letter != '\0') {
      forms += joined(" | ", short_form(o));
      names += joined(" ", short_form(o));
    }
    // Both names of an option share a branch, such as "--count | -n", because value_of holds
    // whichever was typed. Other kinds of value get no branch, so nothing is offered for them.
    if (o.kind == value_kind::file) {
      values += joined("        ", forms, ") _filedir ;;\n");
    } else if (o.kind == value_kind::word) {
      values += joined("        ", forms, ") COMPREPLY=($(compgen -W ",
                       sh_quoted(o.words), " -- \"$cur\")) ;;\n");
    }
  }
  // The settling forms keep their leading " | " because they follow a literal -- in the script:
  // "-- | --help | --version)". With no such option the branch is still valid and matches --
  // alone.
  return filled(bash_text, {{"SETTLING", long_forms(table, settles, " | ")},
                            {"TAKING_NEXT", taking_next},
                            {"GROUPS", groups},
                            {"VALUES", values},
                            {"NAMES", names.substr(1)}});
}

// With -s, _arguments takes several letters in one word, and with -S it completes no options after
// --. @SPECS@ stands right against -S because each spec brings its own line continuation.
constexpr std::string_view zsh_text = R"(#compdef passmint
# zsh completion for passmint, made from its options table
# (command/options.h) when it was built.

_arguments -s -S@SPECS@
)";

// The option as _arguments takes it: '(-n --count)'{-n+,--count=}'[...]:count:
// '
std::string zsh_spec(const option& o) {
  // Both arrays are indexed by the number of the option_value: none, required, optional. They must
  // keep the order of that enum. To _arguments, + and = let the value be attached or the next
  // word, while - and =- accept it attached only.
  static constexpr std::array<std::string_view, 3> short_marks{"", "+", "-"};
  static constexpr std::array<std::string_view, 3> long_marks{"", "=", "=-"};
  const auto takes = static_cast<std::size_t>(o.takes);
  std::string forms = joined(long_form(o), long_marks.at(takes));
  std::string spec;
  if (o.letter != '\0') {
    // The list in parentheses keeps either name from being offered once one was typed. The braces
    // in `forms` stay outside the quotes, since zsh has to expand them into two specs, one for
    // each name.
    spec = sh_quoted(joined("(", short_form(o), " ", long_form(o), ")"));
    forms = joined("{", short_form(o), short_marks.at(takes), ",", forms, "}");
  }
  if (o.settles) {
    // Takes the place of the list of its own names rather than adding to it; "- *" covers those as
    // well.
    spec = sh_quoted("(- *)");  // nothing after it
  }
  std::string value;
  if (o.takes != option_value::none) {
    std::string message(o.value_name);
    for (char& c : message) {
      // The cast to unsigned char is needed because tolower is undefined for negative values other
      // than EOF.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Two colons mark a value that may be missing. The action after the message is _files, the
    // list of words, or a single space, with which zsh shows the message but offers nothing.
    value = joined(o.takes == option_value::optional ? "::" : ":", message, ":",
                   o.kind == value_kind::file   ? "_files"
                   : o.kind == value_kind::word ? joined("(", o.words, ")")
                                                : " ");
  }
  // A bare ] would end the description early, so brackets and backslashes in it are escaped before
  // the whole is quoted for the shell.
  return joined(
      spec, forms,
      sh_quoted(joined("[", escaped(described(o), "[]\\", "\\"), "]", value)));
}

std::string zsh_script(std::span<const option> table) {
  std::string specs;
  for (const option& o : table) {
    // The continuation comes before each spec, not after, so the last line of the command ends
    // without one.
    specs += joined(" \\\n  ", zsh_spec(o));
  }
  return filled(zsh_text, {{"SPECS", specs}});
}

// @GROUPS@ carries on the if chain with "else if" branches, so each word acts on the first test it
// meets. The function succeeds when value_next is 0 or 2 at the cursor and fails at 1, which
// silences every complete line that has it as condition. The general -f turns file names off;
// options whose value is a file turn them on again.
constexpr std::string_view fish_text =
    R"(# fish completion for passmint, made from its options table
# (command/options.h) when it was built.

# Whether the words before the cursor leave anything to complete, read as
# passmint reads them: nothing follows --help, --version or --, and an
# option that needs a value takes the next word when none is attached,
# which only a file name or a word of its own may complete.
function __passmint_goes_on
    set -l value_next 0
    for word in (commandline -opc)[2..-1]
        if test $value_next != 0
            set value_next 0
        else if contains -- $word --@SETTLING@
            return 1
@GROUPS@        end
    end
    test $value_next != 1
end

complete -c passmint -f
@COMPLETES@)";

std::string fish_quoted(std::string_view text) {
  // Unlike in sh, a backslash escapes inside fish's single quotes, so it needs escaping itself:
  // it's becomes 'it\'s'.
  return joined("'", escaped(text, "\\'", "\\"), "'");
}

std::string fish_script(std::span<const option> table) {
  // value_next: 1 when the next word is a value with nothing to offer, so
  // that nothing is; 2 when its option's own line offers what it may be.
  const auto plain = [](const option& o) {
    // With `offering` below, splits the options that takes_next accepts into two sets that do not
    // overlap, for states 1 and 2.
    return takes_next(o) && !offers_values(o);
  };
  const auto offering = [](const option& o) {
    return takes_next(o) && offers_values(o);
  };
  std::string groups;
  for (const auto& [names, then] :
       {std::pair{long_forms(table, plain, " "), "1"},
        std::pair{long_forms(table, offering, " "), "2"}}) {
    if (!names.empty()) {
      // `names` brings its own leading space, so it can follow $word directly.
      groups += joined("        else if contains -- $word", names,
                       "\n            set value_next ", then, "\n");
    }
  }
  // The same two sets again for words of short options, where the last letter decides. In fish an
  // empty pattern would match any word, so an empty expression gets no branch.
  for (const auto& [regex, then] :
       {std::pair{settling_group(table), "return 1"},
        std::pair{group_ending_in(table, plain, "$"), "set value_next 1"},
        std::pair{group_ending_in(table, offering, "$"), "set value_next 2"}}) {
    if (!regex.empty()) {
      groups += joined("        else if string match -qr -- ",
                       fish_quoted(regex), " $word\n            ", then, "\n");
    }
  }
  std::string completes;
  for (const option& o : table) {
    completes += "complete -c passmint -n __passmint_goes_on";
    if (o.letter != '\0') {
      completes += joined(" -s ", std::string(1, o.letter));
    }
    completes += joined(" -l ", o.name);
    if (o.takes == option_value::required) {
      // -r makes the next word the value and -F offers files for it in spite of the general -f; -x
      // requires a value and offers no files. An optional value gets neither flag, since it never
      // takes the next word.
      completes += o.kind == value_kind::file ? " -r -F" : " -x";
    }
    if (o.kind == value_kind::word) {
      completes += joined(" -a ", fish_quoted(o.words));
    }
    completes += joined(" -d ", fish_quoted(described(o)), "\n");
  }
  return filled(fish_text, {{"SETTLING", long_forms(table, settles, " ")},
                            {"GROUPS", groups},
                            {"COMPLETES", completes}});
}

// The comparisons with -ceq and -cmatch respect case, so that options whose letters differ only in
// case stay apart. Both group expressions are put between single quotes without powershell_quoted,
// so they must not contain a quote. An empty one counts as false, which skips its match.
constexpr std::string_view powershell_text =
    R"(# PowerShell completion for passmint, made from its options table
# (command/options.h) when it was built. To have it in every session, add
# this line to your profile ($PROFILE), with the file's own folder:
#     . C:\path\to\passmint-completion.ps1

Register-ArgumentCompleter -Native -CommandName 'passmint', 'passmint.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    # Each option: its names, whether the next word is its value when none
    # is attached, what its value completes to, and what --help says of it.
    $options = @(
@OPTIONS@    )
    # A word of short options that ends in one that settles the run (-vh),
    # or in one that takes the next word (-vn 5).
    $settlingGroup = '@SETTLING_GROUP@'
    $valuedGroup = '@VALUED_GROUP@'

    # Read the words before this one as passmint does: nothing follows
    # --help, --version or --, and an option that needs a value takes the
    # next word when none is attached. Where this returns nothing,
    # PowerShell offers file names.
    $valueOf = $null
    $words = $commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        ForEach-Object { $_.Extent.Text }
    foreach ($word in $words) {
        if ($valueOf) {
            $valueOf = $null
            continue
        }
        $option = $options | Where-Object { $_.Long -ceq $word }
        if ($word -ceq '--' -or ($option -and $option.Settles) -or
            ($settlingGroup -and $word -cmatch $settlingGroup)) {
            return
        }
        if ($option -and $option.TakesNext) {
            $valueOf = $option
        } elseif ($valuedGroup -and $word -cmatch $valuedGroup) {
            $valueOf = $options | Where-Object { $_.Short -ceq ('-' + $Matches[1]) }
        }
    }

    function Starts($text, $start) { $text.StartsWith($start, [StringComparison]::Ordinal) }
    function Result($text, $type, $tip) {
        if ($text -match '[\s''"`$&|;,(){}@#<>]') {
            $text = "'" + ($text -replace "'", "''") + "'"
        }
        [System.Management.Automation.CompletionResult]::new($text, $text, $type, $tip)
    }
    if ($valueOf) {
        # The next word is its value: file names are PowerShell's own.
        $valueOf.Words | Where-Object { Starts $_ $wordToComplete } |
            ForEach-Object { Result $_ 'ParameterValue' $_ }
    } elseif ($wordToComplete -cmatch '^(--[^=]+=)(.*)$') {
        $attached, $value = $Matches[1], $Matches[2]
        $option = $options | Where-Object { ($_.Long + '=') -ceq $attached }
        if ($option -and $option.Kind -ceq 'file') {
            $folder = $value.Substring(0, $value.LastIndexOfAny([char[]]'\/') + 1)
            Get-ChildItem -Force -Path ($value + '*') -ErrorAction Ignore |
                ForEach-Object {
                    $name = $attached + $folder + $_.Name
                    if ($_.PSIsContainer) { $name += [IO.Path]::DirectorySeparatorChar }
                    Result $name 'ProviderItem' $name
                }
        } elseif ($option) {
            $option.Words | Where-Object { Starts $_ $value } |
                ForEach-Object { Result ($attached + $_) 'ParameterValue' $_ }
        }
    } elseif (Starts $wordToComplete '-') {
        foreach ($option in $options) {
            foreach ($name in $option.Long, $option.Short) {
                if ($name -and (Starts $name $wordToComplete)) {
                    Result $name 'ParameterName' $option.Help
                }
            }
        }
    }
}
)";

std::string powershell_quoted(std::string_view text) {
  // PowerShell writes a quote within single quotes by doubling it, so the quote is its own escape:
  // it's becomes 'it''s'.
  return joined("'", escaped(text, "'", "'"), "'");
}

std::string powershell_script(std::span<const option> table) {
  // Indexed by the number of the value_kind, so the names must keep the order of that enum. The
  // script compares Kind with 'file', so that name is fixed in two places.
  static constexpr std::array<std::string_view, 5> kinds{
      "none", "number", "text", "file", "word"};
  std::string rows;
  for (const option& o : table) {
    // One object literal a line. An option without a letter gets $null for Short, which the script
    // skips when it offers names. Unary -split cuts the words at white space; with no words @()
    // stays an empty list.
    rows += joined(
        "        [pscustomobject]@{ Long = ", powershell_quoted(long_form(o)),
        "; Short = ",
        o.letter != '\0' ? powershell_quoted(short_form(o)) : "$null",
        "; TakesNext = $", takes_next(o) ? "true" : "false", "; Settles = $",
        o.settles ? "true" : "false", "; Kind = ",
        powershell_quoted(kinds.at(static_cast<std::size_t>(o.kind))),
        "; Words = @(",
        o.words.empty() ? "" : joined("-split ", powershell_quoted(o.words)),
        "); Help = ", powershell_quoted(described(o)), " }\n");
  }
  // Filled before the line ends are changed, so that the rows of the table get CR LF like the
  // fixed text.
  const std::string script =
      filled(powershell_text, {{"OPTIONS", rows},
                               {"SETTLING_GROUP", settling_group(table)},
                               {"VALUED_GROUP", valued_group(table)}});
  // A Windows text file: Windows PowerShell 5.1's editors and readers want
  // CR LF.
  return escaped(script, "\n", "\r");
}

struct shell_name {
  completion_shell shell;
  std::string_view name;
};

// The names print_completion accepts. Its usage message spells them out separately, and
// completion_script needs a case for each.
constexpr shell_name shells[] = {
    {completion_shell::bash, "bash"},
    {completion_shell::zsh, "zsh"},
    {completion_shell::fish, "fish"},
    {completion_shell::powershell, "powershell"},
};

bool beyond_ascii(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 on are negative and would fail the comparison without
    // the cast.
    return static_cast<unsigned char>(c) >= 0x80U;
  });
}

}  // namespace

std::string completion_script(completion_shell shell,
                              std::span<const option> table) {
  // Without a default, compilers can warn when a shell has no case. The empty string at the end is
  // for a value outside the enum.
  switch (shell) {
    case completion_shell::bash:
      return bash_script(table);
    case completion_shell::zsh:
      return zsh_script(table);
    case completion_shell::fish:
      return fish_script(table);
    case completion_shell::powershell:
      return powershell_script(table);
  }
  return {};
}

// Returns 0 when the script is written, 1 when the file cannot be opened or written, and 2 for
// wrong arguments.
int print_completion(int argc, char** argv, std::span<const option> table) {
  // Any other number of arguments gives an empty name, which equals none in the table, so the loop
  // runs out and the usage is printed.
  const std::string_view wanted = argc == 3 ? argv[1] : "";
  for (const auto& [shell, name] : shells) {
    if (wanted != name) {
      continue;
    }
    std::string script = completion_script(shell, table);
    // Windows PowerShell 5.1 reads a script without a byte-order mark in
    // the system's code page.
    if (shell == completion_shell::powershell && beyond_ascii(script)) {
      // Only the PowerShell script may get the mark: zsh, for one, looks for #compdef at the very
      // start of the file.
      script.insert(0, "\xEF\xBB\xBF");
    }
    // Binary mode, because text mode on Windows would put a CR before each LF: a second one in the
    // PowerShell script, and an unwanted one in the others.
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    const bool written =
        std::fwrite(script.data(), 1, script.size(), out) == script.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may fail to reach the disk only then.
    if (std::fclose(out) != 0 || !written) {
      std::perror(argv[2]);
      return 1;
    }
    return 0;
  }
  std::fputs("usage: passmint_completions bash|zsh|fish|powershell FILE\n",
             stderr);
  return 2;
}

}  // namespace passmint
