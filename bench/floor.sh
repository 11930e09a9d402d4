#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Measures passmint against the floor under it, side by side in one run:
#   start-up  `passmint 16` of the static build against an empty static PIE,
#             the Debian package's `passmint 16` against an empty PIE bound
#             to the same two libraries (libsodium, utf8proc), and
#             `-n 2 12` against `-n 1 12`: wall time (bench/interleave.c:
#             the programs started in turn, each run set against its
#             reference's run of the same round), minor page faults
#             (getrusage), system calls (perf trace, which reads the kernel's
#             tracepoints and does not attach as strace does, whom passmint
#             refuses) and user-space instructions (callgrind);
#   stream    `passmint -n 1000000 12` against bench/chacha20_floor.c, the
#             least a program can do for as many passwords of 12 characters
#             from libsodium's ChaCha20 (9 bytes of keystream and 13 out a
#             password): wall time, in turn, and instructions a password.
#   rules     in one run, in turn: `-n 1000000 --site ubisoft.com` (the
#             list's hardest entry, 16 characters) against `-n 1000000 16`,
#             and the first password of six required sets of one character
#             each at 6 characters (which rejection would fit once in 10^9
#             draws), and of `--site ubisoft.com`, against `passmint 16`;
#             wall time and instructions. The list is SITE_RULES, Apple's
#             password-rules.json (default: ../shared/data beside the
#             tree); without it, the rows of the site are left out.
# Prints a Markdown table of medians and ratios, then the system calls of
# `passmint 16`.
#
# Usage: bench/floor.sh
# Environment (defaults): STARTUP_RUNS (2000), STREAM_RUNS (40),
#   STREAM_COUNT (1000000), RULES_RUNS (40), SITE_RULES, PACKAGE (a passmint_*.deb to take the packaged
#   program from instead of building one), BASELINE (another static
#   passmint, an older commit's, for a before and after) and
#   BASELINE_PACKAGE (that commit's .deb), each run beside the others.
set -euo pipefail
cd "$(dirname "$0")/.."

startup_runs=${STARTUP_RUNS:-2000}
stream_runs=${STREAM_RUNS:-40}
stream_count=${STREAM_COUNT:-1000000}
rules_runs=${RULES_RUNS:-40}
site_rules=${SITE_RULES:-../shared/data/password-rules.json}
# Six sets of one character each, and the pool they leave, written without
# spaces: interleave splits a command at them.
six_sets='required:[a];required:[b];required:[c];required:[d];required:[e];required:[f];allowed:ascii-printable'

tools/install-packages g++ gcc libc6-dev cmake ninja-build pkg-config \
  libsodium-dev libutf8proc-dev valgrind linux-perf dpkg-dev debhelper

echo "== building passmint (the release preset's static PIE) in build/release" >&2
tools/configure-preset release >/dev/null
cmake --build --preset release --target passmint >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Copies of the programs side by side, so that where each was built weighs
# on none of them.
cp build/release/passmint "$work/static"

# A package's program, taken out of PACKAGE or built the Debian way from a
# copy of this tree as git sees it, without running the tests.
unpack() {
  local deb=$1 into=$2
  if [ -z "$deb" ]; then
    echo "== building the Debian package in $work" >&2
    mkdir "$work/source"
    while IFS= read -r -d '' file; do
      if [ -e "$file" ]; then cp --parents -P "$file" "$work/source/"; fi
    done < <(git ls-files -z --cached --others --exclude-standard)
    (cd "$work/source" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b) \
      >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log" >&2; exit 1; }
    deb=$(echo "$work"/passmint_*_*.deb)
  fi
  dpkg-deb -x "$deb" "$work/$into.tree"
  cp "$work/$into.tree/usr/bin/passmint" "$work/$into"
}
unpack "${PACKAGE:-}" package
names=(static package)
if [ -n "${BASELINE:-}" ]; then
  cp "$BASELINE" "$work/baseline"
  names+=(baseline)
fi
if [ -n "${BASELINE_PACKAGE:-}" ]; then
  unpack "$BASELINE_PACKAGE" baseline_package
  names+=(baseline_package)
fi

# The floors: empty programs, the one linked as the static build is and
# the one bound to the package's libraries as the package is (full RELRO,
# bound at start), and the ChaCha20 floor.
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -static-pie -o "$work/empty_static" "$work/empty.c"
# shellcheck disable=SC2046 # pkg-config's flags are words
cc -O2 -fPIE -pie -Wl,-z,relro,-z,now -Wl,--no-as-needed -o "$work/empty_bound" \
  "$work/empty.c" $(pkg-config --libs libsodium libutf8proc)
# shellcheck disable=SC2046
cc -O2 -static-pie -o "$work/chacha20_floor" bench/chacha20_floor.c \
  $(pkg-config --static --libs libsodium)
cc -O2 -o "$work/interleave" bench/interleave.c
for library in libsodium libutf8proc; do
  ldd "$work/empty_bound" | grep -q "$library" ||
    { echo "the empty PIE is not bound to $library" >&2; exit 1; }
done
[ "$("$work/chacha20_floor" "$stream_count" | wc -l)" -eq "$stream_count" ] ||
  { echo "the floor made too few passwords" >&2; exit 1; }

# Start-up, in one interleaved run: for each passmint program `16` against
# its empty program, and `-n 2 12` against `-n 1 12`. The rows of
# $work/startup follow `commands`, their references `refs`.
commands=("$work/empty_static" "$work/empty_bound")
refs=(0 1)
for name in "${names[@]}"; do
  empty=0
  case $name in *package) empty=1 ;; esac
  at=${#commands[@]}
  commands+=("$work/$name 16" "$work/$name -n 1 12" "$work/$name -n 2 12")
  refs+=("$empty" "$at" "$((at + 1))")
done
echo "== start-up: $startup_runs runs of each program, in turn" >&2
"$work/interleave" "$startup_runs" 20 "$(IFS=,; echo "${refs[*]}")" \
  /dev/null "${commands[@]}" >"$work/startup"
# The row of program `name`'s first command (16), counted from 1.
row_of() {
  local k
  for k in "${!names[@]}"; do
    if [ "${names[$k]}" = "$1" ]; then echo $((3 + 3 * k)); fi
  done
}
field() { sed -n "$1p" "$work/startup" | cut -d' ' -f"$2"; }

echo "== stream: $stream_runs runs of each, in turn" >&2
stream=("$work/chacha20_floor $stream_count")
for name in static baseline; do
  if [ -e "$work/$name" ]; then
    stream+=("$work/$name -n $stream_count 12")
  fi
done
"$work/interleave" "$stream_runs" 2 0 /dev/null "${stream[@]}" >"$work/stream"

# Rules: for each build, the plain stream, the site's, `16`, the six sets
# and the site's first password; the rows of $work/rules follow `rules`.
rules=()
rule_refs=()
if [ -r "$site_rules" ]; then
  cp "$site_rules" "$work/password-rules.json"
  site="--site-rules=$work/password-rules.json --site ubisoft.com"
  for name in static package; do
    at=${#rules[@]}
    rules+=("$work/$name -n $stream_count 16"
      "$work/$name $site -n $stream_count" "$work/$name 16"
      "$work/$name --rules=$six_sets 6" "$work/$name $site")
    rule_refs+=("$at" "$at" "$((at + 2))" "$((at + 2))" "$((at + 2))")
  done
  # shellcheck disable=SC2086 # the site's options are words
  [ "$("$work/static" $site -n 1000 | wc -l)" -eq 1000 ] ||
    { echo "the site's stream made too few passwords" >&2; exit 1; }
  echo "== rules: $rules_runs runs of each, in turn" >&2
  "$work/interleave" "$rules_runs" 2 "$(IFS=,; echo "${rule_refs[*]}")" \
    /dev/null "${rules[@]}" >"$work/rules"
else
  echo "== rules: no list of sites' rules at $site_rules; set SITE_RULES" >&2
fi

echo "== instructions (callgrind) and system calls (perf trace)" >&2
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    2>&1 >/dev/null </dev/null | awk '/Collected :/ { print $NF }'
}
# The names of the system calls a command makes after its execve, in order.
system_calls() {
  perf trace -o "$work/trace" -- "$@" >/dev/null </dev/null
  awk 'match($0, /\): [^ ]+ [a-z_0-9]+\(/) {
         call = substr($0, RSTART, RLENGTH - 1)
         sub(/.* /, "", call)
         if (call != "execve") print call
       }' "$work/trace"
}
for name in empty_static empty_bound "${names[@]}"; do
  if [ "$name" = "${name#empty}" ]; then
    system_calls "$work/$name" 16 >"$work/calls.$name"
    instructions "$work/$name" 16 >"$work/instructions.$name"
  else
    system_calls "$work/$name" >"$work/calls.$name"
    instructions "$work/$name" >"$work/instructions.$name"
  fi
done
per_password() {
  instructions "$@" | awk -v n="$stream_count" '{ printf "%.0f", $1 / n }'
}
floor_each=$(per_password "$work/chacha20_floor" "$stream_count")

ms() { awk -v s="$1" 'BEGIN { printf "%.3f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
paired() { printf '%.2f× (quartiles %.2f–%.2f)' "$(field "$1" 3)" \
  "$(field "$1" 4)" "$(field "$1" 5)"; }
calls() { wc -l <"$work/calls.$1"; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $(uname -sr);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| measure | program | its floor | program : floor | goal |"
echo "|---|---|---|---|---|"
for name in "${names[@]}"; do
  r=$(row_of "$name")
  case $name in
    *package) empty=2 empty_name=empty_bound label="Debian package"
      floor_name="empty PIE bound to libsodium and utf8proc" goal="≤ 1.15×" ;;
    *) empty=1 empty_name=empty_static label="static build"
      floor_name="empty static PIE" goal="≤ 1.35× (stretch 1.30×)" ;;
  esac
  case $name in baseline*) label="baseline, $label" ;; esac
  echo "| $label: \`passmint 16\`, wall time, ms | $(ms "$(field "$r" 1)") |" \
    "$(ms "$(field "$empty" 1)") ($floor_name) | $(paired "$r") | $goal |"
  echo "| $label: system calls after execve | $(calls "$name") |" \
    "$(calls "$empty_name") | | $([ "$empty" = 1 ] && echo "≤ 30") |"
  echo "| $label: minor page faults | $(field "$r" 6) | $(field "$empty" 6) |" \
    "| $([ "$empty" = 1 ] && echo "≤ 41") |"
  echo "| $label: user-space instructions | $(cat "$work/instructions.$name") |" \
    "$(cat "$work/instructions.$empty_name") | | |"
  echo "| $label: \`-n 2 12\` against \`-n 1 12\`, wall time, ms |" \
    "$(ms "$(field $((r + 2)) 1)") | $(ms "$(field $((r + 1)) 1)") |" \
    "$(paired $((r + 2))) | ≤ 1.10× |"
done
k=2
for name in static baseline; do
  if [ ! -e "$work/$name" ]; then continue; fi
  wall=$(sed -n "${k}p" "$work/stream" | cut -d' ' -f1)
  floor_wall=$(sed -n 1p "$work/stream" | cut -d' ' -f1)
  each=$(per_password "$work/$name" -n "$stream_count" 12)
  label="static build"
  if [ "$name" = baseline ]; then label="baseline, static build"; fi
  echo "| $label: \`-n $stream_count 12\`, wall time, ms | $(ms "$wall") |" \
    "$(ms "$floor_wall") (ChaCha20 floor) |" \
    "$(sed -n "${k}p" "$work/stream" | awk '{ printf "%.2f× (quartiles %.2f–%.2f)", $3, $4, $5 }') | ≤ 2.5× |"
  echo "| $label: \`-n $stream_count 12\`, instructions a password | $each |" \
    "$floor_each | $(ratio "$each" "$floor_each") | ≤ 330 |"
  k=$((k + 1))
done
if [ -e "$work/rules" ]; then
  k=0
  for label in "static build" "Debian package"; do
    name=static
    if [ "$label" = "Debian package" ]; then name=package; fi
    rule_row() { sed -n "$((k + $1))p" "$work/rules"; }
    echo "| $label: \`--site ubisoft.com -n $stream_count\` against \`-n $stream_count 16\`, wall time, ms |" \
      "$(ms "$(rule_row 2 | cut -d' ' -f1)") | $(ms "$(rule_row 1 | cut -d' ' -f1)") |" \
      "$(rule_row 2 | awk '{ printf "%.2f× (quartiles %.2f–%.2f)", $3, $4, $5 }') | ≤ 2× |"
    echo "| $label: first password of six one-character sets at 6, wall time, ms |" \
      "$(ms "$(rule_row 4 | cut -d' ' -f1)") | $(ms "$(rule_row 3 | cut -d' ' -f1)") (\`passmint 16\`) |" \
      "$(rule_row 4 | awk '{ printf "%.2f× (quartiles %.2f–%.2f)", $3, $4, $5 }') | at once |"
    echo "| $label: first password of \`--site ubisoft.com\`, wall time, ms |" \
      "$(ms "$(rule_row 5 | cut -d' ' -f1)") | $(ms "$(rule_row 3 | cut -d' ' -f1)") (\`passmint 16\`) |" \
      "$(rule_row 5 | awk '{ printf "%.2f× (quartiles %.2f–%.2f)", $3, $4, $5 }') | |"
    k=$((k + 5))
  done
  echo "| static build: first password of six one-character sets at 6, instructions |" \
    "$(instructions "$work/static" "--rules=$six_sets" 6) |" \
    "$(cat "$work/instructions.static") (\`passmint 16\`) | | |"
  echo "| static build: \`--site ubisoft.com -n $stream_count\`, instructions a password |" \
    "$(per_password "$work/static" --site-rules="$work/password-rules.json" \
      --site ubisoft.com -n "$stream_count") |" \
    "$(per_password "$work/static" -n "$stream_count" 16) (\`-n $stream_count 16\`) | | |"
fi
echo
echo "Start-up: $startup_runs runs of each in turn, medians; ratios are" \
  "medians (and quartiles) of each run's wall time over its floor's run of" \
  "the same round. Faults: getrusage's minor faults, median. System calls:" \
  "perf trace. Instructions: valgrind --tool=callgrind. Stream: $stream_runs" \
  "runs of each in turn, output to /dev/null."
if [ -e "$work/rules" ]; then
  echo "Rules: $rules_runs runs of each in turn, in one run, output to" \
    "/dev/null; ratios as for start-up, each run's over its reference's" \
    "(the plain stream, \`passmint 16\`) of the same round."
fi
for name in "${names[@]}" empty_static empty_bound; do
  case $name in
    empty*) what="the ${name#empty_} empty program" ;;
    *) what="\`passmint 16\`, $name" ;;
  esac
  echo
  echo "System calls of $what ($(calls "$name")):" \
    "$(paste -sd' ' "$work/calls.$name")"
done
