#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Windows program under Wine, as other programs of the same user meet
# it:
#   - a bcrypt.dll left beside it, which a program importing bcrypt.dll
#     would load in place of Windows' own, is not loaded: its runs still
#     make passwords of their own;
#   - its memory and the registers of every thread it runs, or that is
#     started in it later, are closed to them (tests/windows_probe.cpp);
#   - under a debugger attached from its start it makes no password;
#   - a crash ends it at once, with the crash's exit code, and no debugger
#     or error report is started on it.
#
#   windows_security_test.sh PASSMINT_EXE PROBE_EXE PLANTED_DLL WINE_COMMAND...
#
# WINE_COMMAND runs a Windows program: tools/wine, in the build's prefix.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 PASSMINT_EXE PROBE_EXE PLANTED_DLL WINE_COMMAND..." >&2
  exit 2
fi
program=$1
probe=$2
planted=$3
shift 3
wine=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Programs are named to Windows by their path on drive Z:, Wine's /.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The Downloads folder: the programs, and the planted DLL beside them.
# Wine prefers its own DLLs to a folder's unless told otherwise, as
# Windows does not.
mkdir "$work/downloads"
cp "$program" "$probe" "$work/downloads/"
cp "$planted" "$work/downloads/bcrypt.dll"
planted_run() {
  WINEDLLOVERRIDES='bcrypt=n,b' "${wine[@]}" "$work/downloads/$1" "${@:2}"
}
control=$(planted_run "$(basename "$probe")" random | tr -d '\r')
if [ "$control" != 00000000000000000000000000000000 ]; then
  fail "a program that imports bcrypt.dll did not load the planted one (it printed '$control'): the check below would prove nothing"
fi
first=$(planted_run "$(basename "$program")" -n 2 16)
second=$(planted_run "$(basename "$program")" -n 2 16)
if [ "$(printf '%s\n' "$first" | wc -l)" != 2 ]; then
  fail "beside a planted bcrypt.dll: no passwords ('$first')"
elif [ "$first" = "$second" ]; then
  fail "beside a planted bcrypt.dll: the same passwords twice, from its zeros"
else
  ok "a bcrypt.dll beside it is not loaded"
fi

"${wine[@]}" "$probe" memory "$(windows_path "$program")" >"$work/memory" 2>&1
status=$?
sed 's/^/  /' "$work/memory"
if [ "$status" = 0 ]; then
  ok "closed to other programs of its user"
else
  fail "open to other programs of its user (status $status)"
fi

"${wine[@]}" "$probe" debug "$(windows_path "$program")" >"$work/debug" 2>&1
# The probe's line and the program's may come in either order.
debugged=$(tr -d '\r' <"$work/debug" | sort)
refusal="exit code 1
passmint: cannot key the generator while another process traces this one"
if [ "$debugged" = "$refusal" ]; then
  ok "under a debugger it refuses to key its generator"
else
  fail "under a debugger: expected the refusal and exit code 1, got:"
  sed 's/^/  /' "$work/debug"
fi

"${wine[@]}" "$probe" crash "$(windows_path "$program")" >"$work/crash" 2>&1
crash=$(tr -d '\r' <"$work/crash")
if [ "$crash" = "exit code 0xC0000005" ]; then
  ok "a crash ends it at once: $crash"
else
  fail "a crash: expected only 'exit code 0xC0000005', got:"
  sed 's/^/  /' "$work/crash"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks failed"
  exit 1
fi
