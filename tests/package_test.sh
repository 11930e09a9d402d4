#!/bin/sh
# SPDX-License-Identifier: ISC
# Builds the Debian package the way Debian does (dpkg-buildpackage, debian/)
# from a copy of the source tree, twice, under reprotest: the second build
# runs in another folder, under a clock moved on by months (faketime), with
# another umask, locale, time zone, home, host name, kernel version, search
# path and order of directory entries (disorderfs). The two sets of .deb
# files must be byte-identical. Then lintian, at its most pedantic, must
# have nothing to say about the package, apt must be able to install it
# here with its dependencies, and the unpacked tree must hold a hardened,
# dynamically linked program that makes a password, the shells' completions
# and a manual page that man shows. Given the end-to-end tests, it then
# runs their clipboard tests with the package's program
# (tests/clipboard_test.sh, which skips without its servers): as the user
# nobody under Debian's default limit of locked memory, as an ordinary user
# would. Everything is written below one temporary folder.
# Usage: package_test.sh SOURCE_DIR [E2E_TESTS]
set -eu
source_dir=$1
e2e_tests=${2:-}
# shellcheck source=tests/source_tree.sh
. "$(dirname "$0")/source_tree.sh"
skip_unless_installed git dpkg-buildpackage dh reprotest faketime lintian man \
  apt-get readelf
skip_unless_checkout "$source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

tree=$work/passmint
copy_source_tree "$source_dir" "$tree"

# Two builds without running the tests (the other tests here cover them),
# compared by reprotest: it exits non-zero, after showing the differences,
# unless the two are identical. Varying the user would need extra accounts
# and sudo.
TMPDIR=$work DEB_BUILD_OPTIONS=nocheck \
  reprotest --vary=-user_group --store-dir="$work/out" "$tree" \
  >"$work/reprotest.log" 2>&1 || {
  tail -n 60 "$work/reprotest.log" >&2
  fail "the two builds differ, or one failed"
}
cat "$work/out/SHA256SUMS"
set -- "$work"/out/control/passmint_*_*.deb
[ -f "$1" ] || fail "no passmint_*.deb made"
deb=$1

# lintian warns on standard error that it runs as root; that is this test's
# doing, not the package's.
findings=$(lintian -I --pedantic "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$') || :
[ -z "$findings" ] || fail "lintian: $findings"

# apt resolves the dependencies without installing anything.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt cannot install the package: $(cat "$work/apt.log")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = passmint ] || fail "wrong Package field"
[ "$(field Section)" = utils ] || fail "wrong Section field"

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/passmint
[ -x "$program" ] || fail "no executable usr/bin/passmint"

# Debian's libraries are linked, not copied in, and Depends, which
# dpkg-shlibdeps worked out, names the package of each. The C++ run-time
# libraries are not loaded at all: the program takes nothing from them.
# Nor are those that only some runs need ("later"): --site loads jansson
# (dlopen), which Depends names, and --copy loads libxcb and libXau on X11
# only, which Recommends names; no shared-library dependency names them.
dynamic=$(readelf -dW "$program")
needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
while read -r library package relation loaded; do
  if printf '%s\n' "$needed" | grep -qx "$library"; then
    [ "$loaded" = start ] || fail "the program loads $library at every start"
  else
    [ "$loaded" = later ] ||
      fail "$library is not among the shared libraries: $(echo "$needed" | tr '\n' ' ')"
  fi
  packages=$(field "$relation")
  case ", $packages," in
    *", $package "* | *", $package,"*) ;;
    *) fail "$package (for $library) is missing from $relation: $packages" ;;
  esac
done <<EOF
libc.so.6 libc6 Depends start
libsodium.so.23 libsodium23 Depends start
libutf8proc.so.2 libutf8proc2 Depends start
libjansson.so.4 libjansson4 Depends later
libxcb.so.1 libxcb1 Recommends later
libXau.so.6 libxau6 Recommends later
EOF
for library in libstdc++.so.6 libgcc_s.so.1; do
  if printf '%s\n' "$needed" | grep -qx "$library"; then
    fail "the program loads $library"
  fi
done

# Hardened as hardening=+all asks: PIE, RELRO with immediate binding, a
# stack protector and fortified calls.
printf '%s\n' "$dynamic" | grep -q '(FLAGS_1).*PIE' || fail "not a PIE"
printf '%s\n' "$dynamic" | grep -q '(FLAGS).*BIND_NOW' || fail "no BIND_NOW"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no RELRO segment"
symbols=$(readelf --dyn-syms -W "$program")
printf '%s\n' "$symbols" | grep -q ' __stack_chk_fail' || fail "no stack protector"
printf '%s\n' "$symbols" | grep -q ' __[a-z]*_chk' || fail "no fortified calls"

output=$(printf '12\nn\n' | "$program") || fail "the program failed"
printf '%s\n' "$output" | grep -Eq '^Your password is :   .{12}$' ||
  fail "no 12-character password in: $output"

# Each shell finds its completion in its folder for packages.
for completion in usr/share/bash-completion/completions/passmint \
  usr/share/zsh/vendor-completions/_passmint \
  usr/share/fish/vendor_completions.d/passmint.fish; do
  [ -s "$work/root/$completion" ] || fail "no $completion"
done

page=$work/root/usr/share/man/man1/passmint.1.gz
[ -f "$page" ] || fail "no manual page"
shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>"$work/man.log") ||
  fail "man cannot show the page: $(cat "$work/man.log")"
printf '%s\n' "$shown" | grep -q '^NAME' || fail "the page has no NAME: $shown"

if [ -n "$e2e_tests" ]; then
  status=0
  PASSMINT_E2E_PROGRAM=$program bash "$(dirname "$0")/clipboard_test.sh" \
    "$e2e_tests" >"$work/clipboard.log" 2>&1 || status=$?
  case $status in
    0) ;;
    77) tail -n 1 "$work/clipboard.log" >&2 ;;
    *)
      tail -n 60 "$work/clipboard.log" >&2
      fail "the package's program fails the clipboard tests"
      ;;
  esac
fi
