# SPDX-License-Identifier: ISC
# shellcheck shell=sh
# Sourced by the tests that build passmint again from a copy of its source
# tree (package_test.sh, windows_reproducible_test.sh).

# Skip the test (status 77) unless every named tool is installed, and
# unless SOURCE_DIR is a git checkout, which says what the tree holds.
#   skip_unless_installed TOOL...
#   skip_unless_checkout SOURCE_DIR
skip_unless_installed() {
  for tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed: skipped" >&2
      exit 77
    fi
  done
}
skip_unless_checkout() {
  if ! git -C "$1" rev-parse --git-dir >/dev/null 2>&1; then
    echo "$1 is not a git checkout: skipped" >&2
    exit 77
  fi
}

# Copies the tree as git sees it, uncommitted changes included, without
# build folders or anything else git ignores (nor files deleted but not yet
# committed), into the folder DEST, which it makes.
#   copy_source_tree SOURCE_DIR DEST
copy_source_tree() {
  mkdir -p "$2"
  # shellcheck disable=SC2016 # expanded by the inner shell
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar -cf - --null -T -) | tar -xf - -C "$2"
}
