#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Windows program under Wine, with standard input or output that fails:
# each run must end with status 1 and one line on standard error saying
# what failed, with the system's reason after it, and write nothing after
# the failure. The reasons are Wine's texts for the Windows errors (Windows
# words them differently), so only their presence is checked.
#
#   windows_faults_test.sh PASSMINT_EXE WINE_COMMAND...
#
# WINE_COMMAND runs a Windows program: tools/wine, in the build's prefix.
# A failing entropy source cannot be had under Wine, which fills the
# buffer whether or not Linux's getrandom fails; that path is the same
# code as on Linux but for the call itself.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PASSMINT_EXE WINE_COMMAND..." >&2
  exit 2
fi
program=$1
shift
wine=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
answers=$'8\nn\n'
prompt_line=$'how many character\'s for the password between 6 to 50 ? :  \r\n'
cannot_read="passmint: cannot read standard input: "
cannot_write="passmint: cannot write to standard output: "
failures=0

run() { "${wine[@]}" "$program" 2>"$work/errors" <<<"$answers"; }

# Checks the last run: what, its status, what it wrote to standard output
# (the file, or - when it was not kept), and how its one line on standard
# error starts.
expect() {
  local what=$1 status=$2 output=$3 error_start=$4
  local errors
  errors=$(cat "$work/errors")
  local problems=()
  [ "$status" = 1 ] || problems+=("status $status, expected 1")
  if [ "$output" != - ] && ! cmp -s "$work/output" <(printf '%s' "$output"); then
    problems+=("standard output: $(od -c "$work/output" | head -n 5)")
  fi
  # One line, CR LF ended, the reason not empty.
  if [[ "$errors" != "$error_start"?*$'\r' ]] || [ "$(wc -l <"$work/errors")" != 1 ]; then
    problems+=("standard error: $(od -c "$work/errors" | head -n 5)")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL: $what:"
    printf '  %s\n' "${problems[@]}"
    failures=$((failures + 1))
  else
    echo "ok: $what: ${errors%$'\r'}"
  fi
}

run >/dev/full
expect "output to a full disk (/dev/full)" $? - "$cannot_write"

run >&-
expect "output closed" $? - "$cannot_write"

# A pipe whose reader has gone: opened for reading and writing, so that
# the opening does not wait for a reader, then opened for writing only,
# and the first descriptor closed.
mkfifo "$work/pipe"
# shellcheck disable=SC2094 # both ends of the one pipe, on purpose
exec 3<>"$work/pipe" 4>"$work/pipe" 3<&-
run >&4
expect "output to a pipe nobody reads" $? - "$cannot_write"
exec 4>&-

"${wine[@]}" "$program" <&- >"$work/output" 2>"$work/errors"
expect "input closed" $? "$prompt_line" "$cannot_read"

"${wine[@]}" "$program" </ >"$work/output" 2>"$work/errors"
expect "input a directory" $? "$prompt_line" "$cannot_read"

if [ "$failures" -gt 0 ]; then
  echo "$failures of the runs failed"
  exit 1
fi
