#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs the clipboard tests of the end-to-end suite against real servers: an
# X server (Xvfb, read with xclip) and a Wayland compositor (sway, headless,
# as the user nobody, read with wl-paste).
#
#   tests/clipboard_test.sh E2E_TESTS
#
# As root, in a mount namespace of its own whose /tmp is in memory, as
# Debian 12's wl-copy needs (it keeps its copy under /tmp); a folder on disk
# stands ready to be laid over /tmp, for the test that wl-copy is refused
# there. Exits 77 (skipped) when a server cannot start.
set -euo pipefail
tests=$1
skip() {
  echo "clipboard tests skipped: $*" >&2
  exit 77
}
[ "$(id -u)" = 0 ] || skip "they run as root"
for program in Xvfb xclip sway wl-copy wl-paste setpriv unshare; do
  command -v "$program" >/dev/null || skip "$program is not installed"
done
if [ -z "${PASSMINT_CLIPBOARD_NAMESPACE:-}" ]; then
  unshare --mount true 2>/dev/null || skip "no mount namespace can be made here"
  PASSMINT_CLIPBOARD_NAMESPACE=1 exec unshare --mount --propagation private \
    bash "$0" "$@"
fi
# A checkout or a build under /tmp, as a CI runner may make, stays where it
# was: the folder that holds it is laid over again from a descriptor taken
# before the tmpfs hides it.
kept=()
for path in "$(cd "$(dirname "$0")/.." && pwd -P)" "$(cd "$(dirname "$tests")" && pwd -P)"; do
  case $path in
  /tmp/?*) kept+=("/tmp/$(printf '%s' "${path#/tmp/}" | cut -d/ -f1)") ;;
  esac
done
kept_fds=()
for folder in "${kept[@]}"; do
  exec {fd}<"$folder"
  kept_fds+=("$fd")
done
mount -t tmpfs -o mode=1777 passmint-tmp /tmp || skip "cannot mount a tmpfs on /tmp"
for i in "${!kept[@]}"; do
  mkdir -p "${kept[$i]}"
  mount --no-canonicalize --bind "/proc/self/fd/${kept_fds[$i]}" "${kept[$i]}"
done

runtime=$(mktemp -d /dev/shm/passmint-runtime.XXXXXX)
disk=$(mktemp -d /var/tmp/passmint-disk.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait
  rm -rf "$runtime" "$disk"
}
trap cleanup EXIT

# Xvfb picks a free display and names it on descriptor 3.
display_file=$runtime/display
Xvfb -displayfd 3 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
pids+=($!)

# The compositor's runtime folder is the user's own, closed to others and
# in memory, as passmint asks of it.
chown nobody:nogroup "$runtime"
chmod 700 "$runtime"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c /dev/null >"$disk/sway.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s -printf '%f\n' | head -n 1)
  if [ -s "$display_file" ] && [ -n "$socket" ]; then break; fi
  sleep 0.1
done
[ -s "$display_file" ] || skip "Xvfb did not start"
[ -n "$socket" ] || { cat "$disk/sway.log" >&2; skip "sway did not start"; }

export PASSMINT_TEST_X_DISPLAY=":$(cat "$display_file")"
export PASSMINT_TEST_WAYLAND_DISPLAY=$socket
export PASSMINT_TEST_RUNTIME_DIR=$runtime
export PASSMINT_TEST_PRIVATE_TMP=1
case $(stat -f -c %T "$disk") in
tmpfs | ramfs) ;;
*) export PASSMINT_TEST_DISK_FOLDER=$disk ;;
esac
"$tests" --gtest_filter='Servers/Clipboard.*:X11Clipboard.*:WaylandClipboard.*:Table/ClipboardRefusal.*'
