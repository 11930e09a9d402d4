#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Holds what users read to checked-in files, by diff -u: the usage text of
# --help (help.txt), the shape of --version, digits as N (version.txt), and
# the usage error of every command line in usage_errors.txt, which is a
# transcript: each "$ passmint ARGUMENTS" line (the arguments in bash's
# quoting) is followed by what the program writes on standard error and
# its exit status. A changed word fails the test. After a change that is
# meant, `--update` rewrites the files; read their diff before committing.
#
#   user_text_test.sh [--update] PROGRAM FIXTURES [LAUNCHER...]
#
# With a LAUNCHER (tools/wine for passmint.exe), CR LF line ends are read
# as LF, and command lines holding raw bytes (\x escapes), which Windows'
# UTF-16 command line cannot carry, are taken as written.
set -euo pipefail
update=false
if [ "${1:-}" = --update ]; then
  update=true
  shift
fi
program=$1
fixtures=$2
shift 2
launcher=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program; its standard output, standard error and status go to
# out, err and status in $work.
run() {
  set +e
  "${launcher[@]}" "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
  echo "$?" >"$work/status"
  # passmint says why whenever it ends with status 1; Wine, now and then,
  # ends a program at its start with status 1 and nothing said. Such a run
  # is made again, once, and said so, so that it shows in the log.
  if [ ${#launcher[@]} -gt 0 ] && [ "$(cat "$work/status")" = 1 ] &&
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ]; then
    echo "ran again: $* (the launcher ended it silently with status 1)" >&2
    "${launcher[@]}" "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
    echo "$?" >"$work/status"
  fi
  set -e
  if [ ${#launcher[@]} -gt 0 ]; then
    for stream in out err; do
      tr -d '\r' <"$work/$stream" >"$work/$stream.lf"
      mv "$work/$stream.lf" "$work/$stream"
    done
  fi
}

# Compares what was made with the fixture, or rewrites the fixture.
compare() {
  local expected=$1 actual=$2
  if $update; then
    cp "$actual" "$expected"
  else
    diff -u "$expected" "$actual"
  fi
}

failed=0
run --help
compare "$fixtures/help.txt" "$work/out" || failed=1

run --version
sed 's/[0-9][0-9.]*[0-9]/N/g' "$work/out" >"$work/version"
compare "$fixtures/version.txt" "$work/version" || failed=1

: >"$work/usage_errors"
command_prefix='$ passmint '
while IFS= read -r line; do
  case $line in
  "$command_prefix"*) ;;
  *) continue ;;
  esac
  arguments=${line#"$command_prefix"}
  if [ ${#launcher[@]} -gt 0 ] && [[ $arguments == *'\x'* ]]; then
    # The block as written: from this command line to the next one.
    # (awk -v would read the backslashes in the line as escapes.)
    line=$line prefix=$command_prefix awk '
      $0 == ENVIRON["line"] { taking = 1; print; next }
      taking && index($0, ENVIRON["prefix"]) == 1 { exit }
      taking { print }' "$fixtures/usage_errors.txt" >>"$work/usage_errors"
    continue
  fi
  eval "set -- $arguments"
  run "$@"
  {
    echo "$line"
    cat "$work/err"
    if [ -s "$work/out" ]; then
      echo "(standard output was not empty)"
    fi
    echo "exit $(cat "$work/status")"
  } >>"$work/usage_errors"
done <"$fixtures/usage_errors.txt"
compare "$fixtures/usage_errors.txt" "$work/usage_errors" || failed=1
exit "$failed"
