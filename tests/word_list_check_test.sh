#!/bin/sh
# SPDX-License-Identifier: ISC
# Holds cmake/word_list.cmake, which writes the word list out when the
# program is built, to what it can write: the list in the tree passes, and
# each character or line it cannot write makes the script fail with its
# reason and write nothing. (Whether the list is sound is the reader's to
# say: tests/passphrase_test.cpp holds the data written to it.)
# Usage: word_list_check_test.sh CMAKE SCRIPT WORD_LIST
set -eu
cmake=$1 script=$2 list=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXPECTED COMMAND...: the list passed through COMMAND must fail
# with EXPECTED in its message; EXPECTED "" means it must pass.
check() {
  name=$1 expected=$2
  shift 2
  "$@" <"$list" >"$work/list.txt"
  rm -f "$work/out.cpp"
  if "$cmake" -DWORD_LIST="$work/list.txt" -DOUTPUT="$work/out.cpp" \
    -P "$script" >"$work/log" 2>&1; then
    if [ -n "$expected" ] || [ ! -s "$work/out.cpp" ]; then
      echo "FAIL $name: the check passed" >&2
      failed=1
    fi
  elif [ -z "$expected" ] || ! grep -qF -- "$expected" "$work/log" ||
    [ -e "$work/out.cpp" ]; then
    echo "FAIL $name: wanted \"$expected\", got:" >&2
    cat "$work/log" >&2
    failed=1
  fi
}

check 'the list as it is' '' cat
check 'an uppercase letter' 'a character other than' sed '1s/^a/A/'
check 'a digit' 'a character other than' sed '1s/$/1/'
check 'a trailing space' 'a character other than' sed '1s/$/ /'
check 'CR LF line ends' 'a character other than' sed 's/$/\r/'
check 'a NUL' 'a character other than' sed '1s/$/\x00/'
check 'an empty line' 'an empty line' sed '1s/$/\n/'
check 'no LF at the end' 'no LF after the last word' head -c -1
exit "$failed"
