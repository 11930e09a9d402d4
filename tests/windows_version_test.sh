#!/bin/sh
# SPDX-License-Identifier: ISC
# Reads passmint.exe's version resource back (windres decompiles it) and
# checks what Windows shows in the file's properties: the project's
# version, as numbers and as text, and the program's names.
#
#   windows_version_test.sh PROGRAM.exe WINDRES VERSION
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM.exe WINDRES VERSION" >&2
  exit 2
fi
program=$1
windres=$2
version=$3
resource=$("$windres" -i "$program" -O rc)
failures=0
expect() {
  if printf '%s\n' "$resource" | grep -Eq "^ *$1\$"; then
    echo "ok: $1"
  else
    echo "FAIL: no line matching: $1"
    failures=$((failures + 1))
  fi
}

words=$(echo "$version" | awk -F. '{ printf "%d, %d, %d, %d", $1, $2, $3, $4 }')
expect "FILEVERSION $words"
expect "PRODUCTVERSION $words"
expect 'FILETYPE 0x1'
expect "VALUE \"FileVersion\", \"$version\""
expect "VALUE \"ProductVersion\", \"$version\""
expect 'VALUE "ProductName", "passmint"'
expect 'VALUE "InternalName", "passmint"'
expect 'VALUE "OriginalFilename", "passmint\.exe"'
expect 'VALUE "FileDescription", "passmint: [^"]+"'
expect 'VALUE "LegalCopyright", "Copyright [^"]+, ISC licence"'

if [ "$failures" -gt 0 ]; then
  echo "the version resource:"
  printf '%s\n' "$resource"
  exit 1
fi
