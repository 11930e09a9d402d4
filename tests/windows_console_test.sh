#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Types answers to passmint.exe at a Windows console: Wine's, which Wine
# gives a console program that it starts on a terminal, here a tmux pane.
# Each session starts the program, types keys (send-keys) and waits, up to a
# deadline, for the whole screen (capture-pane) to be the one expected.
#
#   windows_console_test.sh PASSMINT_EXE EXIT_CODE_EXE WINE_COMMAND...
#
# EXIT_CODE_EXE (tests/windows_exit_code.cpp) runs the program and shows its
# exit code in full; WINE_COMMAND runs a Windows program: tools/wine, in the
# build's prefix. Exits 77 (skipped) without tmux.
#
# Where Wine 8's console is not Windows': it drops U+001A from a typed line
# (Ctrl-Z Enter reaches ReadConsoleW as a bare CR LF), so Ctrl-Z is not
# typed here; a terminal has no Ctrl-Break key; and Ctrl-C, which runs the
# program's handler at once, ends the read only when Enter ends the line,
# so each Ctrl-C here is followed by Enter (the Enter's line end shows as
# one more line break than on Windows).
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 PASSMINT_EXE EXIT_CODE_EXE WINE_COMMAND..." >&2
  exit 2
fi
program=$1
exit_code=$2
shift 2
wine=("$@")
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi

# Wine reads the terminal's bytes, and writes to it, in the locale's
# character set: UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8
# Programs are named to Windows by their path on drive Z:, Wine's /.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

timeout=60 # seconds for each step; Wine starts slowly on a busy machine
work=$(mktemp -d)
# A server of its own, whose socket goes with the folder.
tmux_() { tmux -u -S "$work/tmux.socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The pane stays once the program is gone, so that its last screen and its
# status can still be read, and says nothing about it.
printf '%s\n' 'set-option -g remain-on-exit on' \
  "set-option -g remain-on-exit-format ''" >"$work/tmux.conf"

session=0

fail() {
  echo "FAIL: $*"
  exit 1
}

# Shows the session's screen as it is, for the log.
show_screen() {
  echo "--- the screen of session $session:"
  tmux_ capture-pane -p -S - -t "s$session" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
  echo "---"
}

# Starts a new session running the words given, after showing the last
# one's screen.
start() {
  if [ "$session" -gt 0 ]; then
    show_screen
  fi
  session=$((session + 1))
  tmux_ new-session -d -x 120 -y 40 -s "s$session" "$(printf '%q ' "$@")"
}

keys() { tmux_ send-keys -t "s$session" "$@"; }
typed() { tmux_ send-keys -t "s$session" -l "$1"; }

# The screen as text, trailing blank lines left out, with each password
# replaced by "<N characters>" once it is seen to be N printable ASCII
# characters other than space.
screen() {
  tmux_ capture-pane -p -S - -t "s$session" | awk '
    { lines[NR] = $0 }
    END {
      last = NR
      while (last > 0 && lines[last] == "") last--
      label = "Your password is :   "
      for (i = 1; i <= last; i++) {
        line = lines[i]
        if (index(line, label) == 1) {
          password = substr(line, length(label) + 1)
          if (password ~ /^[!-~]+$/) line = label "<" length(password) " characters>"
        }
        print line
      }
    }'
}

# Waits until the screen is exactly the lines given; reports the difference
# when the deadline passes first.
expect_screen() {
  local what=$1
  shift
  local expected
  expected=$(printf '%s\n' "$@")
  local deadline=$((SECONDS + timeout))
  until [ "$(screen)" = "$expected" ]; do
    if [ $SECONDS -ge $deadline ]; then
      diff -u <(echo "$expected") <(screen) | tail -n +3 || true
      fail "$what: the screen is not the one expected (- expected, + shown)"
    fi
    sleep 0.1
  done
  echo "ok: $what"
}

# Waits until the program (the pane's command) has ended and checks the
# status that Wine passed on to Linux.
expect_status() {
  local what=$1 expected=$2
  local deadline=$((SECONDS + timeout))
  until [ "$(tmux_ display-message -p -t "s$session" '#{pane_dead}')" = 1 ]; do
    if [ $SECONDS -ge $deadline ]; then
      fail "$what: still running"
    fi
    sleep 0.1
  done
  # tmux may mark the pane dead a moment before it has the status.
  local status=
  until [ -n "$status" ]; do
    status=$(tmux_ display-message -p -t "s$session" '#{pane_dead_status}')
    if [ -z "$status" ] && [ $SECONDS -ge $deadline ]; then
      fail "$what: no exit status (signal $(tmux_ display-message -p \
        -t "s$session" '#{pane_dead_signal}'))"
    fi
    [ -n "$status" ] || sleep 0.1
  done
  if [ "$status" != "$expected" ]; then
    fail "$what: status $status, expected $expected"
  fi
  echo "ok: $what"
}

# The program's words, as the screen shows them (trailing spaces dropped).
length_prompt="how many character's for the password between 6 to 50 ? :"
reentry_prompt="please enter a number again:"
not_a_number="please enter numbers only"
after_not_a_number="how many characters for the password? :"
below_minimum="you need at least 6 character's"
repeat_question="-> do you want to perform another password? (y/n)"
farewell="program exited"
interrupted="exit code 0xC000013A"

# Screen lines from an accepted length of N to the repeat question.
password_block() { printf '%s\n' "" "Your password is :   <$1 characters>" "" "$repeat_question"; }
mapfile -t block12 < <(password_block 12)
mapfile -t block16 < <(password_block 16)

run_exe=("${wine[@]}" "$exit_code" "$(windows_path "$program")")

# Digits of other scripts, and U+3000 IDEOGRAPHIC SPACE around them, typed
# at the console reach the answer reader as UTF-8; Ctrl-C after a refused
# number is refused like a non-number and the question asked again; Ctrl-C
# at the repeat question ends the run with 0xC000013A after a line end.
start "${run_exe[@]}"
expect_screen "the first prompt" "$length_prompt"
typed $'\u3000\u0661\u0662\u3000'
keys Enter
expect_screen "Arabic-Indic twelve between ideographic spaces is accepted" \
  "$length_prompt  "$'\u3000\u0661\u0662\u3000' "${block12[@]}"
typed y
keys Enter
typed 5
keys Enter
expect_screen "five is refused" \
  "$length_prompt  "$'\u3000\u0661\u0662\u3000' "${block12[@]:0:3}" "${repeat_question}y" \
  "$length_prompt  5" "$below_minimum" "$reentry_prompt"
# Ctrl-C and the Enter that Wine needs (see above). Wine runs the handler
# on a thread it starts for it, which may come after the Enter's line; the
# program holds each console line a moment for it. Typed at once here, at
# the prompt where a late interrupt would show (it would end the run at
# the next prompt); elsewhere with a pause far longer than Wine takes.
interrupt() {
  keys C-c
  sleep 2
  keys Enter
}
keys C-c Enter
screen_after_reentry=(
  "$length_prompt  "$'\u3000\u0661\u0662\u3000' "${block12[@]:0:3}" "${repeat_question}y"
  "$length_prompt  5" "$below_minimum" "$reentry_prompt" ""
  "$not_a_number" "$after_not_a_number")
expect_screen "Ctrl-C at the re-entry prompt is refused as a non-number" \
  "${screen_after_reentry[@]}"
typed $'\u0967\u096c' # Devanagari sixteen
keys Enter
expect_screen "Devanagari sixteen is accepted" \
  "${screen_after_reentry[@]:0:${#screen_after_reentry[@]}-1}" \
  "$after_not_a_number  "$'\u0967\u096c' "${block16[@]}"
interrupt
expect_screen "Ctrl-C at the repeat question ends the line and the run, 0xC000013A" \
  "${screen_after_reentry[@]:0:${#screen_after_reentry[@]}-1}" \
  "$after_not_a_number  "$'\u0967\u096c' "${block16[@]}" "" "$interrupted"

# Ctrl-C at the first prompt ends the run with 0xC000013A, of which Wine
# passes on to Linux the low byte, 0x3A, when nothing runs the program but
# Wine.
start "${wine[@]}" "$program"
expect_screen "the first prompt, run directly" "$length_prompt"
interrupt
expect_status "Ctrl-C at the length prompt ends the run: Linux sees 58 (0x3A)" 58

# Characters beyond the Basic Multilingual Plane come as UTF-16 surrogate
# pairs: MATHEMATICAL BOLD DIGIT ONE and TWO are twelve. Wine's console
# echoes each unit as U+FFFD, so only the answers are checked here. A pair
# split between two console reads is left to the unit test Utf16Console:
# typed here as a 4,097-unit line, Wine's console garbled it in about one
# run in four, with the old and the new reader alike.
start "${run_exe[@]}"
expect_screen "the first prompt, for surrogate pairs" "$length_prompt"
typed $'\U0001D7CF\U0001D7D0'
keys Enter
count_on_screen() { screen | grep -cxF -- "$1" || true; }
wait_for_count() {
  local what=$1 line=$2 count=$3
  local deadline=$((SECONDS + timeout))
  until [ "$(count_on_screen "$line")" -ge "$count" ]; do
    if [ $SECONDS -ge $deadline ]; then
      screen
      fail "$what: the screen above does not show \"$line\" $count times"
    fi
    sleep 0.1
  done
  echo "ok: $what"
}
wait_for_count "a surrogate pair of digits is a digit" "${block12[1]}" 1
typed n
keys Enter
wait_for_count "declining ends the run" "$farewell" 1
wait_for_count "declining ends the run with status 0" "exit code 0x00000000" 1
if [ "$(count_on_screen "$not_a_number")" != 0 ]; then
  screen
  fail "an answer was refused"
fi
show_screen
