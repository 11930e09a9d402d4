#!/bin/sh
# SPDX-License-Identifier: ISC
# Formats the manual page the way man(1) shows it and fails on any warning
# from the formatter, so a roff slip never reaches a reader.
# Usage: man_page_test.sh PAGE
set -eu
page=$1
if ! command -v man >/dev/null 2>&1; then
  echo "man is not installed: skipped" >&2
  exit 77
fi
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings" >&2
  exit 1
fi
