#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs the clipboard tests of the end-to-end suite against real servers: an
# X server (Xvfb, read with xclip) and a Wayland compositor (sway, headless,
# as the user nobody, read with wl-paste).
#
#   tests/clipboard_test.sh E2E_TESTS
#
# As root, in namespaces of its own: a PID namespace, so that nothing it
# starts outlives it, a timeout included (unshare kills the namespace's
# first process when it is killed itself, and the kernel the rest); a
# network namespace, so that the servers' abstract sockets are its own and
# no other X server is reached by mistake; and a mount namespace whose /tmp
# and /dev/shm are in memory and its own, /tmp as Debian 12's wl-copy
# needs where it cannot be given one of its own. A folder on disk stands
# ready to be laid over /tmp, for the tests of wl-copy with /tmp on disk.
# PASSMINT_E2E_PROGRAM, if set, names the program the tests run (the
# Debian package's). Exits 77 (skipped) when a server cannot start.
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
namespaces=(--mount --net --pid --fork --kill-child --mount-proc
  --propagation private)
if [ -z "${PASSMINT_CLIPBOARD_NAMESPACE:-}" ]; then
  unshare "${namespaces[@]}" true 2>/dev/null ||
    skip "no mount, network and PID namespaces can be made here"
  PASSMINT_CLIPBOARD_NAMESPACE=1 exec unshare "${namespaces[@]}" \
    bash "$0" "$@"
fi
# A checkout, a build or a program under /tmp, as a CI runner may make,
# stays where it was: the folder that holds it is laid over again from a
# descriptor taken before the tmpfs hides it.
kept=()
for path in "$(cd "$(dirname "$0")/.." && pwd -P)" \
  "$(cd "$(dirname "$tests")" && pwd -P)" \
  ${PASSMINT_E2E_PROGRAM:+"$(cd "$(dirname "$PASSMINT_E2E_PROGRAM")" && pwd -P)"}; do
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
mount -t tmpfs -o mode=1777 passmint-shm /dev/shm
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
  sway -c /dev/null >/dev/shm/sway.log 2>&1 &
pids+=($!)

for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s -printf '%f\n' | head -n 1)
  if [ -s "$display_file" ] && [ -n "$socket" ]; then break; fi
  sleep 0.1
done
[ -s "$display_file" ] || skip "Xvfb did not start"
[ -n "$socket" ] || { cat /dev/shm/sway.log >&2; skip "sway did not start"; }

export PASSMINT_TEST_X_DISPLAY=":$(cat "$display_file")"
export PASSMINT_TEST_WAYLAND_DISPLAY=$socket
export PASSMINT_TEST_RUNTIME_DIR=$runtime
export PASSMINT_TEST_PRIVATE_TMP=1
case $(stat -f -c %T "$disk") in
tmpfs | ramfs) ;;
*) export PASSMINT_TEST_DISK_FOLDER=$disk ;;
esac
"$tests" --gtest_filter='Servers/Clipboard.*:X11Clipboard.*:WaylandClipboard.*:Table/ClipboardRefusal.*'
