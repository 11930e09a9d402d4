#!/bin/sh
# SPDX-License-Identifier: ISC
# Two builds of one commit must make the same Windows ZIP, byte for byte
# (doc/windows.md), as the package test asks of the Debian package. The
# first is this build folder's, packed anew by cpack. The second builds
# a copy of the source tree with tools/build-windows, as anyone rebuilding
# the download would: in another folder, under a clock moved on by a year
# and some hours (faketime), with another umask, time zone and locale,
# and without the tests. It compiles everything afresh, libsodium and
# utf8proc included, so that a path of either build folder that reaches
# passmint.exe shows as a difference; diffoscope then shows where. Only
# the Debian sources that this build fetched are reused, so nothing is
# downloaded. Everything is written below one temporary folder.
# Usage: windows_reproducible_test.sh SOURCE_DIR BUILD_DIR
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
source_dir=$1
build_dir=$2
# shellcheck source=tests/source_tree.sh
. "$(dirname "$0")/source_tree.sh"
skip_unless_installed git cpack faketime diffoscope strip-nondeterminism
skip_unless_checkout "$source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "windows_reproducible_test: $*" >&2
  exit 1
}

# The copy is no git checkout: both builds take the commit's date from
# here, as cpack would from the checkout (cmake/windows-zip-date.cmake).
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

(umask 022 && TZ=UTC cpack --config "$build_dir/CPackConfig.cmake" -B "$work/first") \
  >"$work/first.log" 2>&1 || {
  cat "$work/first.log" >&2
  fail "cpack failed in $build_dir"
}

tree=$work/rebuilt-in-another-folder/passmint
copy_source_tree "$source_dir" "$tree"
if [ -d "$build_dir/apt/sources" ]; then
  mkdir -p "$tree/build/windows/apt"
  cp -R "$build_dir/apt/sources" "$tree/build/windows/apt/"
fi

# 397 days and 7 hours on. FAKE_UTIME=1 has libfaketime set the times
# that dpkg-source asks to be "now" correctly: left alone it passes the
# kernel an invalid time and the unpacking fails.
(cd "$tree" && umask 077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 FAKE_UTIME=1 \
  faketime -f +34326000 tools/build-windows) >"$work/second.log" 2>&1 || {
  tail -n 60 "$work/second.log" >&2
  fail "the second build failed"
}

set -- "$work"/first/passmint-*-win64.zip
first=$1
second=$tree/build/windows/${first##*/}
[ -f "$first" ] || fail "cpack made no passmint-*-win64.zip"
[ -f "$second" ] || fail "the second build made no ${first##*/}"
sha256sum "$first" "$second"
if ! cmp -s "$first" "$second"; then
  diffoscope "$first" "$second" 2>&1 | head -n 200 >&2 || :
  # A folder's path that reached the program shows among its strings,
  # which diffoscope's disassembly of it buries or leaves out.
  program_strings() { # ZIP FOLDER
    mkdir "$2" && cd "$2" && cmake -E tar xf "$1" && strings -a -n 8 ./*/passmint.exe
  }
  (program_strings "$first" "$work/first-files") >"$work/first.strings" 2>&1 || :
  (program_strings "$second" "$work/second-files") >"$work/second.strings" 2>&1 || :
  echo "strings of passmint.exe that differ:" >&2
  diff "$work/first.strings" "$work/second.strings" | head -n 40 >&2 || :
  fail "the two ZIPs differ"
fi
# The sums beside each ZIP name it and check it.
for folder in "$work/first" "$tree/build/windows"; do
  [ -f "$folder/SHA256SUMS" ] || fail "no SHA256SUMS beside the ZIP in $folder"
  (cd "$folder" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not match"
done
