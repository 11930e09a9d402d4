#!/bin/sh
# SPDX-License-Identifier: ISC
# Checks that a built program carries the hardening cmake/hardening.cmake
# asks for, as the package test does for the Debian package.
#
#   hardening_test.sh elf PROGRAM READELF OBJDUMP
#       PIE, RELRO with immediate binding, and passmint's own functions
#       compiled with the stack protector and with fortified calls;
#   hardening_test.sh pe PROGRAM.exe OBJDUMP
#       ASLR (high-entropy) and DEP, imports from Windows' own DLLs only
#       (the runtime, libssp among it, linked in), and the stack protector
#       in passmint's own functions and in those of libsodium and utf8proc,
#       which the Windows build compiles itself.
#
# The stack protector and the fortified calls are looked for in the calls
# that the named functions make (the program must not be stripped): the C
# library of the static build, and libsodium and utf8proc wherever they
# are Debian's, bring __stack_chk_fail and __*_chk functions along whatever
# flags passmint itself was compiled with.
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 elf PROGRAM READELF OBJDUMP | pe PROGRAM.exe OBJDUMP" >&2
  exit 2
fi
format=$1
program=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# Lines "function -> callee" for each call that a function whose demangled
# name matches the extended regular expression $1 makes to a function
# whose name matches $2.
calls() {
  "$objdump" -d -C --no-show-raw-insn "$program" | awk -v caller="$1" -v callee="$2" '
    /^[0-9a-f]+ <.*>:$/ {
      function_name = substr($0, index($0, "<") + 1)
      sub(/>:$/, "", function_name)
      next
    }
    /\tcall / && match($0, /<[^>]*>$/) {
      target = substr($0, RSTART + 1, RLENGTH - 2)
      sub(/@plt$/, "", target)
      if (function_name ~ caller && target ~ callee) print function_name " -> " target
    }' | sort -u
}

# Passes when some function matching $2 calls one matching $3; $1 says what.
expect_calls() {
  found=$(calls "$2" "$3")
  if [ -n "$found" ]; then
    ok "$1: $(printf '%s\n' "$found" | wc -l) of them, such as $(printf '%s\n' "$found" | head -n 1)"
  else
    fail "$1: no function matching $2 calls $3"
  fi
}

own='^passmint::'
stack_protector='^__stack_chk_fail(_local)?$'

case $format in
elf)
  readelf=$3
  objdump=$4
  "$readelf" -hW "$program" | grep -Eq '^ *Type: *DYN ' || fail "not position-independent (ELF type is not DYN)"
  dynamic=$("$readelf" -dW "$program")
  printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).*PIE' || fail "not flagged PIE"
  printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' ||
    fail "no immediate binding (BIND_NOW)"
  "$readelf" -lW "$program" | grep -q GNU_RELRO || fail "no RELRO segment"
  [ "$failures" -gt 0 ] || ok "PIE, RELRO and immediate binding"
  expect_calls "stack protector in passmint's functions" "$own" "$stack_protector"
  expect_calls "fortified calls in passmint's functions" "$own" '^__+[a-z0-9_]+_chk$'
  ;;
pe)
  objdump=$3
  headers=$("$objdump" -p "$program")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    printf '%s\n' "$headers" | grep -Eq "^[[:space:]]+$flag\$" || fail "DllCharacteristics lacks $flag"
  done
  [ "$failures" -gt 0 ] || ok "ASLR (high-entropy) and DEP"
  # Only Known DLLs, which Windows maps from its system folder whatever
  # lies beside the program: a DLL that is not one (bcrypt.dll, or
  # libssp-0.dll and the like, which do not even come with Windows) would
  # be looked for in the program's folder first, where anyone could leave
  # one of the same name.
  dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
  # (user32.dll holds the clipboard, for --copy.)
  unexpected=$(printf '%s\n' "$dlls" | grep -Eivx 'kernel32\.dll|advapi32\.dll|msvcrt\.dll|user32\.dll' || true)
  if [ -n "$unexpected" ]; then
    fail "imports from DLLs other than Windows' Known DLLs: $(echo "$unexpected" | tr '\n' ' ')"
  else
    ok "imports only from $(echo "$dlls" | tr '\n' ' ')"
  fi
  expect_calls "stack protector in passmint's functions" "$own" "$stack_protector"
  expect_calls "stack protector in libsodium's functions" '^(crypto|sodium)_' "$stack_protector"
  expect_calls "stack protector in utf8proc's functions" '^utf8proc_' "$stack_protector"
  ;;
*)
  echo "$0: unknown format $format" >&2
  exit 2
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks failed"
  exit 1
fi
