#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Completes partial command lines in SHELL itself with the scripts that the
# build made from the options table, and checks what it offers: bash through
# bash-completion's helpers, zsh through its completion system in a zpty,
# fish through `complete -C`; PowerShell, which Debian has not, is only
# read. The options expected are those that `passmint --help` lists. The
# scripts that the generator makes of a small table of its own
# (completion_fixture.cpp) show the file names and the words offered for a
# value. Skipped (77) where SHELL is not installed.
# Usage: completion_test.sh SHELL SCRIPTS_DIR FIXTURE_PROGRAM PASSMINT
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 SHELL SCRIPTS_DIR FIXTURE_PROGRAM PASSMINT" >&2
  exit 2
fi
shell=$1
scripts=$2
fixture_program=$3
program=$4
bash_completion=/usr/share/bash-completion/bash_completion

skip() {
  echo "$*: skipped" >&2
  exit 77
}
case $shell in
bash) [ -f "$bash_completion" ] || skip "bash-completion is not installed" ;;
zsh | fish) command -v "$shell" >/dev/null || skip "$shell is not installed" ;;
powershell) ;;
*)
  echo "completion_test: no shell $shell" >&2
  exit 2
  ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "completion_test ($shell): $*" >&2
  failures=$((failures + 1))
}

# The script of each table, by the name the build gives it.
case $shell in
bash) name=passmint ;;
zsh) name=_passmint ;;
fish) name=passmint.fish ;;
powershell) name=passmint-completion.ps1 ;;
esac
real=$scripts/$name
mkdir "$work/fixture" "$work/files"
fixture=$work/fixture/$name
"$fixture_program" "$shell" "$fixture"

# The options that --help lists: "  -n, --count=COUNT  ..." is --count
# and -n, "      --symbols=SET  ..." --symbols alone.
help=$("$program" --help)
mapfile -t long < <(sed -nE 's/^  (-[[:alnum:]], |    )(--[[:alnum:]-]+).*/\2/p' <<<"$help")
mapfile -t short < <(sed -nE 's/^  (-[[:alnum:]]), --.*/\1/p' <<<"$help")
[ "${#long[@]}" -gt 5 ] && [ "${#short[@]}" -gt 3 ] || {
  echo "completion_test: no options read from --help: $help" >&2
  exit 1
}

# An interactive zsh in a pseudo-terminal, given the line and a Tab: the
# matches its completion system adds are printed as they are added, and
# "<end>" once it is done. (The markers are split where typed, so that the
# echo of what is typed holds neither.)
#   zsh -f zsh-driver FUNCTION_DIR LINE
cat >"$work/zsh-driver" <<'EOF'
zmodload zsh/zpty || exit 1
zpty z zsh -f -i
zpty -w z "PS1=; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-[OAD]* ]]; then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -A hits "$@"; local r=$?
  local h; for h in $hits; do print -r -- "<h""it>$h"; done; return r
}'
zpty -w z 'comppostfuncs=(finish); finish() { print -r -- "<en""d>"; exit; }'
zpty -w z "$2"$'\t'
out=
for ((tries = 0; tries < 200; tries++)); do
  part=
  if zpty -r -t z part; then
    out+=$part
    [[ $out == *'<end>'* ]] && break
  else
    sleep 0.05
  fi
done
zpty -d z
[[ $out == *'<end>'* ]] || exit 1
print -r -- "${out//$'\r'}" | grep -ao '<hit>[^<]*' | sed 's/^<hit>//'
EOF

# The candidates SHELL offers for the command line LINE by SCRIPT, one a
# line, sorted; a value attached to an option is shown without the option.
#   candidates SCRIPT LINE
candidates() {
  case $shell in
  bash)
    # Words as bash splits them: at blanks, and each = a word of its own.
    bash --norc --noprofile -c '
      source "$1" && source "$2" || exit 1
      line=$3
      read -ra COMP_WORDS <<<"${line//=/ = }"
      if [[ $line == *" " ]]; then COMP_WORDS+=(""); fi
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=$line
      COMP_POINT=${#line}
      COMPREPLY=()
      _passmint passmint "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      if ((${#COMPREPLY[@]})); then printf "%s\n" "${COMPREPLY[@]}"; fi
    ' bash "$bash_completion" "$1" "$2"
    ;;
  zsh)
    mkdir -p "$work/zsh-functions"
    cp "$1" "$work/zsh-functions/_passmint"
    zsh -f "$work/zsh-driver" "$work/zsh-functions" "$2"
    rm -r "$work/zsh-functions"
    ;;
  fish)
    fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' "$1" "$2" |
      cut -f1 | sed -E 's/^--[[:alnum:]-]+=//'
    ;;
  esac | sort -u
}

# Fails unless SCRIPT offers exactly the words WANTED for LINE.
#   expect SCRIPT LINE [WANTED...]
expect() {
  local script=$1 line=$2 got wanted
  shift 2
  got=$(cd "$work/files" && candidates "$script" "$line") || {
    fail "'$line': $shell failed"
    return
  }
  wanted=$(if [ $# -gt 0 ]; then printf '%s\n' "$@" | sort -u; fi)
  if [ "$got" != "$wanted" ]; then
    fail "'$line' offers [$(echo $got)], not [$(echo $wanted)]"
  fi
}

if [ "$shell" = powershell ]; then
  # Read as Windows PowerShell 5.1 would: CR LF, ASCII, or a byte-order mark.
  for script in "$real" "$fixture"; do
    if grep -qv $'\r$' "$script"; then fail "$script has a line without CR LF"; fi
    if LC_ALL=C grep -q '[^[:print:][:space:]]' "$script" &&
      [ "$(head -c 3 "$script")" != $'\xEF\xBB\xBF' ]; then
      fail "$script is not ASCII and has no byte-order mark"
    fi
    grep -qF "Register-ArgumentCompleter -Native -CommandName 'passmint', 'passmint.exe' -ScriptBlock {" "$script" ||
      fail "$script registers no completer for passmint and passmint.exe"
    for pair in '{}' '()' '[]'; do
      opened=$(tr -cd "${pair:0:1}" <"$script" | wc -c)
      closed=$(tr -cd "${pair:1:1}" <"$script" | wc -c)
      [ "$opened" = "$closed" ] ||
        fail "$script has $opened ${pair:0:1} and $closed ${pair:1:1}"
    done
  done
  for option in "${long[@]}"; do
    grep -q "Long = '$option';" "$real" || fail "no $option in $real"
  done
  for option in "${short[@]}"; do
    grep -q "Short = '$option';" "$real" || fail "no $option in $real"
  done
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi

if [ "$shell" != bash ]; then
  "$shell" -n "$real" || fail "$shell -n $real"
  "$shell" -n "$fixture" || fail "$shell -n $fixture"
fi

# passmint's options, long and short, and not after --help, --version or --,
# nor where a value is due. --copy's value is only ever attached.
all=("${long[@]}" "${short[@]}")
with_w=()
for option in "${long[@]}"; do
  case $option in --w*) with_w+=("$option") ;; esac
done
case " ${with_w[*]} " in
*" --words "*) ;;
*) fail "--help lists no --words: ${long[*]}" ;;
esac
case " ${with_w[*]} " in
*" --with-digit "*) ;;
*) fail "--help lists no --with-digit: ${long[*]}" ;;
esac
expect "$real" 'passmint --w' "${with_w[@]}"
expect "$real" 'passmint -' "${all[@]}"
# zsh offers no option twice, nor -c once --copy is given.
after_copy=("${all[@]}")
if [ "$shell" = zsh ]; then
  after_copy=()
  for option in "${all[@]}"; do
    case $option in --copy | -c) ;; *) after_copy+=("$option") ;; esac
  done
fi
expect "$real" 'passmint --copy -' "${after_copy[@]}"
expect "$real" 'passmint --copy=30 -' "${after_copy[@]}"
for line in 'passmint --help -' 'passmint -vh --' 'passmint --version -' \
  'passmint -V -' 'passmint -- -' 'passmint --count -' 'passmint -vn -' \
  'passmint --separator -' 'passmint --copy='; do
  expect "$real" "$line"
done

# File names and words where the table has them, after the option or
# attached to it, and nothing for a number, even among files.
touch "$work/files/alpha.txt" "$work/files/beta.txt"
expect "$fixture" 'passmint --list=' alpha.txt beta.txt
expect "$fixture" 'passmint --list a' alpha.txt
expect "$fixture" 'passmint -qf ' alpha.txt beta.txt
expect "$fixture" 'passmint --file=b' beta.txt
expect "$fixture" 'passmint --shape=' round square
expect "$fixture" 'passmint -q --shape s' square
expect "$fixture" 'passmint --number '
expect "$fixture" 'passmint -n3 --l' --list
expect "$fixture" 'passmint -qh '

[ "$failures" -eq 0 ]
