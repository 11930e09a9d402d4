#!/bin/sh
# SPDX-License-Identifier: ISC
# Builds the Debian package with CPack, unpacks it and runs the program it
# holds, to show that the package a user would install is complete.
# Usage: package_test.sh BUILD_DIR
set -eu
build_dir=$1
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped" >&2
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

# Package into the scratch directory, so the build tree stays as it was.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" \
  >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" "$work"/out/_CPack_Packages/*/DEB/*.log >&2 || :
  fail "cpack failed"
}
set -- "$work"/out/passmint_*.deb
[ -f "$1" ] || fail "no passmint_*.deb made"
deb=$1

[ "$(dpkg-deb -f "$deb" Package)" = passmint ] || fail "wrong Package field"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "wrong Section field"

dpkg-deb -x "$deb" "$work/root"
[ -f "$work/root/usr/share/man/man1/passmint.1.gz" ] || fail "no manual page"
program=$work/root/usr/bin/passmint
[ -x "$program" ] || fail "no executable usr/bin/passmint"

# A dynamically linked program needs at least the C library; a static one
# needs nothing, and its Depends stays empty.
if file -b "$program" | grep -q 'dynamically linked'; then
  depends=$(dpkg-deb -f "$deb" Depends)
  case $depends in
    *libc6*) ;;
    *) fail "Depends was not worked out: '$depends'" ;;
  esac
fi

output=$(printf '12\nn\n' | "$program") || fail "the program failed"
printf '%s\n' "$output" | grep -Eq '^Your password is :   .{12}$' ||
  fail "no 12-character password in: $output"
printf '%s\n' "$output" | grep -q 'program exited$' ||
  fail "no farewell in: $output"
