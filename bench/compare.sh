#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Measures passmint as a whole process, in both of its builds, next to
# Debian's pwgen (-s -y, its secure mode with symbols) and an empty C
# program, side by side in one run. The builds are the static one of local
# builds (build/release) and the one of the Debian package (dynamic, hardened),
# taken out of a package built from this tree with dpkg-buildpackage.
#   throughput  100,000 passwords of length 12 (passmint through its dialogue
#               from piped answers) against pwgen -s -y 12 100000;
#   start-up    one password against pwgen -s -y 12 1 and the empty program,
#               as wall time (bench/interleave.c: the programs started in
#               turn, run after run, so that a shared machine's drifting
#               load weighs on all alike, each run also set against the
#               pwgen run next to it) and as user-space instructions
#               (callgrind, which a busy machine does not disturb);
#   memory      peak resident set (/usr/bin/time -f %M) for one password and
#               for 100,000, and the minor page faults of one password;
#   stream      the command: passmint -n 1000000 12 against
#               pwgen -s -y 12 1000000, and openssl rand making as many
#               random bytes as the static build's stream drew (the
#               keystream blocks it made, counted by callgrind), and the
#               92 MB that 23 words of 4 bytes a password, the draw of the
#               composer before its indices were batched, come to; with the
#               peak memory of each, and the instructions a password.
#   passphrases passmint -w 6 -n 100000 against Debian's xkcdpass
#               (xkcdpass -n 6 -c 100000, from the same EFF word list), and
#               the peak memory of passmint -w 6 -n 1000 and -n 10000000,
#               which a stream in constant memory keeps the same.
#   floor       bench/floor.sh, with the same package and baseline: start-up
#               against empty programs, the stream against a ChaCha20 floor
#               program, system calls and page faults.
# Prints Markdown tables of medians and the ratios of each build's figures
# to pwgen's (and, for the stream, to openssl's).
#
# Usage: bench/compare.sh
# Environment (defaults): THROUGHPUT_ROUNDS (3) of THROUGHPUT_RUNS (3),
#   STARTUP_RUNS (1000), MEMORY_RUNS (15), STREAM_ROUNDS (3) of
#   STREAM_RUNS (1), STREAM_COUNT (1000000), PHRASE_ROUNDS (3) of
#   PHRASE_RUNS (3), PHRASE_COUNT (100000),
#   PACKAGE (a passmint_*.deb to take the packaged
#   program from instead of building one),
#   BASELINE (another passmint program, for example the static build of an
#   older commit, to time beside the others in the stream and the floor's
#   run), BASELINE_PACKAGE (that commit's .deb, for the floor's run).
set -euo pipefail
cd "$(dirname "$0")/.."

throughput_rounds=${THROUGHPUT_ROUNDS:-3}
throughput_runs=${THROUGHPUT_RUNS:-3}
startup_runs=${STARTUP_RUNS:-1000}
memory_runs=${MEMORY_RUNS:-15}
passwords=100000
stream_rounds=${STREAM_ROUNDS:-3}
stream_runs=${STREAM_RUNS:-1}
stream_count=${STREAM_COUNT:-1000000}
phrase_rounds=${PHRASE_ROUNDS:-3}
phrase_runs=${PHRASE_RUNS:-3}
phrase_count=${PHRASE_COUNT:-100000}
# What the composer drew for a 12-character password before it batched
# its indices: 23 words of 4 bytes (12 to pick the characters, 11 to
# shuffle them). openssl rand making as many bytes is the mark the stream
# is held to.
reference_bytes=$((stream_count * 23 * 4))
# Bytes of ChaCha20 keystream a refill of the generator makes
# (keystream_generator::block_words words of 4 bytes), the same before and
# after the batching.
keystream_block=1024
baseline=${BASELINE:-}

tools/install-packages g++ gcc libc6-dev cmake ninja-build make pkg-config \
  libsodium-dev libutf8proc-dev hyperfine pwgen time valgrind dpkg-dev debhelper \
  openssl xkcdpass

echo "== building passmint (the release preset's static PIE) in build/release" >&2
tools/configure-preset release >/dev/null
cmake --build --preset release --target passmint >/dev/null
static=$PWD/build/release/passmint
pwgen=$(command -v pwgen)
xkcdpass=$(command -v xkcdpass)
openssl=$(command -v openssl)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packaged program: built the Debian way from a copy of this tree as git
# sees it (uncommitted changes included), without running the tests.
deb=${PACKAGE:-}
if [ -z "$deb" ]; then
  echo "== building the Debian package in $work" >&2
  mkdir "$work/passmint"
  while IFS= read -r -d '' file; do
    if [ -e "$file" ]; then cp --parents -P "$file" "$work/passmint/"; fi
  done < <(git ls-files -z --cached --others --exclude-standard)
  (cd "$work/passmint" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b) \
    >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log" >&2; exit 1; }
  deb=$(echo "$work"/passmint_*_*.deb)
fi
dpkg-deb -x "$deb" "$work/package"
package=$work/package/usr/bin/passmint

printf 'int main(void){return 0;}\n' >"$work/bare.c"
cc -O2 -o "$work/bare" "$work/bare.c"
bare=$work/bare

# hyperfine gives the commands it times an empty standard input, and a shell
# in between would cost more than the programs themselves; this launcher
# opens the answers file as standard input and execs the program. Every
# timed command goes through it, so all carry the same small overhead.
cat >"$work/with_input.c" <<'EOF'
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0 || dup2(fd, 0) < 0) {
    return 2;
  }
  close(fd);
  execv(argv[2], argv + 2);
  return 127;
}
EOF
cc -O2 -static -o "$work/with_input" "$work/with_input.c"
launch=$work/with_input
cc -O2 -o "$work/interleave" bench/interleave.c

# The answers, prepared once: "12" and "y" for every password but the last,
# then "12" and "n".
one=$work/one.txt
many=$work/many.txt
printf '12\nn\n' >"$one"
awk -v n="$passwords" 'BEGIN { for (i = 1; i < n; i++) printf "12\ny\n"
                                printf "12\nn\n" }' >"$many"

# Check that the workloads do what they claim before timing them.
for passmint in "$static" "$package"; do
  made=$("$passmint" <"$many" | grep -c '^Your password is :  ')
  [ "$made" -eq "$passwords" ] || { echo "$passmint made $made passwords" >&2; exit 1; }
done
made=$("$pwgen" -s -y 12 "$passwords" | wc -l)
[ "$made" -eq "$passwords" ] || { echo "pwgen made $made passwords" >&2; exit 1; }
for passmint in "$static" "$package" $baseline; do
  made=$("$passmint" -n "$stream_count" 12 | wc -l)
  [ "$made" -eq "$stream_count" ] || { echo "$passmint -n made $made" >&2; exit 1; }
  made=$("$passmint" -w 6 -n "$phrase_count" | wc -l)
  [ "$made" -eq "$phrase_count" ] || { echo "$passmint -w made $made" >&2; exit 1; }
done
made=$("$xkcdpass" -n 6 -c "$phrase_count" | wc -l)
[ "$made" -eq "$phrase_count" ] || { echo "xkcdpass made $made passphrases" >&2; exit 1; }

# Median wall time and mean CPU time (user + system) in seconds of each
# command, one command a line, in order.
hyperfine_medians() {
  local runs=$1 warmup=$2
  shift 2
  hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
    --export-csv "$work/times.csv" "$@" >/dev/null 2>&1
  tail -n +2 "$work/times.csv" | awk -F, '{ print $4, $5 + $6 }'
}

# Median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Times the commands in many short rounds of hyperfine, every round timing
# all commands back to back: the load of a shared machine drifts, and short
# interleaved rounds let it weigh on all commands alike. Leaves each round's
# wall and CPU times in $work/<name>.<command index>.
timed_rounds() {
  local name=$1 rounds=$2 runs=$3 warmup=$4
  shift 4
  rm -f "$work/$name".*
  for _ in $(seq "$rounds"); do
    local i=0
    while read -r wall cpu; do
      echo "$wall" >>"$work/$name.$i"
      echo "$cpu" >>"$work/$name.cpu.$i"
      i=$((i + 1))
    done < <(hyperfine_medians "$runs" "$warmup" "$@")
  done
}

# Median over the rounds, and the lowest and highest per-round ratio of
# command a to command b.
round_median() { median <"$work/$1.$2"; }
round_ratio_range() {
  paste "$work/$1.$2" "$work/$1.$3" |
    awk 'NR == 1 || $1 / $2 < lo { lo = $1 / $2 }
         NR == 1 || $1 / $2 > hi { hi = $1 / $2 }
         END { printf "%.2f–%.2f", lo, hi }'
}

# Peak resident set (KiB) and minor page faults of each command, run in
# turn `memory_runs` times, so drifting load touches all alike. Arguments:
# name, input file, command (as one string), name, input, command, ...
# Clears only its own names' figures: the stream's call comes after the
# start-up's, whose figures are printed at the end.
memory_and_faults() {
  local k
  for ((k = 1; k <= $#; k += 3)); do
    rm -f "$work/rss.${!k}"
  done
  for _ in $(seq "$memory_runs"); do
    local args=("$@")
    while [ "${#args[@]}" -gt 0 ]; do
      local name=${args[0]} input=${args[1]} command=${args[2]}
      args=("${args[@]:3}")
      # shellcheck disable=SC2086 # the command is split into its words
      /usr/bin/time -f '%M %R' -o "$work/rss" $command <"$input" >/dev/null
      cat "$work/rss" >>"$work/rss.$name"
    done
  done
}
peak_memory() { cut -d' ' -f1 "$work/rss.$1" | median; }
page_faults() { cut -d' ' -f2 "$work/rss.$1" | median; }

# User-space instructions a command executes (valgrind's callgrind).
instructions() {
  local input=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$input" \
    2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}

echo "== throughput: $passwords passwords," \
  "$throughput_rounds rounds of $throughput_runs runs" >&2
timed_rounds throughput "$throughput_rounds" "$throughput_runs" 1 \
  "$launch $many $static" \
  "$launch $many $package" \
  "$launch $one $pwgen -s -y 12 $passwords"

echo "== start-up: one password, $startup_runs runs of each, in turn" >&2
# A line a program: median wall and CPU time, then the median of its ratio
# to pwgen's run of the same round and that ratio's quartiles.
"$work/interleave" "$startup_runs" 20 2 "$one" \
  "$static" "$package" "$pwgen -s -y 12 1" "$bare" >"$work/startup"

echo "== start-up instructions (callgrind)" >&2
instructions_static=$(instructions "$one" "$static")
instructions_package=$(instructions "$one" "$package")
instructions_pwgen=$(instructions "$one" "$pwgen" -s -y 12 1)
instructions_bare=$(instructions "$one" "$bare")

echo "== peak memory and page faults, $memory_runs runs each" >&2
memory_and_faults \
  static_one "$one" "$static" \
  package_one "$one" "$package" \
  pwgen_one "$one" "$pwgen -s -y 12 1" \
  bare "$one" "$bare" \
  static_many "$many" "$static" \
  package_many "$many" "$package" \
  pwgen_many "$one" "$pwgen -s -y 12 $passwords"

# The instructions a password and the keystream bytes a password drew of a
# passmint program making the stream: its callgrind run's instruction count,
# and its calls of the generator's refill, each making a keystream block.
stream_costs() {
  valgrind --tool=callgrind --callgrind-out-file="$work/stream.callgrind" \
    "$1" -n "$stream_count" 12 >/dev/null 2>"$work/stream.log"
  awk -v n="$stream_count" -v block="$keystream_block" '
    /^c?fn=\(/ {
      id = $0
      sub(/^c?fn=\(/, "", id)
      sub(/\).*/, "", id)
      if (index($0, ") ")) {
        name = $0
        sub(/^[^)]*\) /, "", name)
        names[id] = name
      }
      if ($0 ~ /^cfn/) callee = id
    }
    /^calls=/ {
      split($0, call, /[= ]/)
      if (names[callee] ~ /^passmint::refill\(passmint::keystream_generator/)
        refills += call[2]
    }
    /^(summary|totals):/ { total = $2 }
    END {
      # A stripped program, as the package has, names no refill: "-".
      if (refills) printf "%.0f %.1f\n", total / n, refills * block / n
      else printf "%.0f -\n", total / n
    }
  ' "$work/stream.callgrind"
}

echo "== command stream: instructions and keystream (callgrind)" >&2
read -r static_instructions static_drawn < <(stream_costs "$static")
read -r package_instructions package_drawn < <(stream_costs "$package")
baseline_instructions=
baseline_drawn=
if [ -n "$baseline" ]; then
  read -r baseline_instructions baseline_drawn < <(stream_costs "$baseline")
fi
stream_bytes=$(awk -v n="$stream_count" -v b="$static_drawn" \
  'BEGIN { printf "%.0f", n * b }')

echo "== command stream: $stream_count passwords," \
  "$stream_rounds rounds of $stream_runs runs" >&2
# The commands, in the order of the table's rows.
stream_commands=(
  "$launch $one $static -n $stream_count 12"
  "$launch $one $package -n $stream_count 12"
  "$launch $one $pwgen -s -y 12 $stream_count"
  "$launch $one $openssl rand -out /dev/null $stream_bytes"
  "$launch $one $openssl rand -out /dev/null $reference_bytes"
)
if [ -n "$baseline" ]; then
  stream_commands+=("$launch $one $baseline -n $stream_count 12")
fi
timed_rounds stream "$stream_rounds" "$stream_runs" 1 "${stream_commands[@]}"
stream_memory=(
  static_stream "$one" "$static -n $stream_count 12"
  package_stream "$one" "$package -n $stream_count 12"
  pwgen_stream "$one" "$pwgen -s -y 12 $stream_count"
  openssl_stream "$one" "$openssl rand -out /dev/null $stream_bytes"
  reference_stream "$one" "$openssl rand -out /dev/null $reference_bytes"
)
if [ -n "$baseline" ]; then
  stream_memory+=(baseline_stream "$one" "$baseline -n $stream_count 12")
fi
memory_runs=3 memory_and_faults "${stream_memory[@]}"

echo "== passphrases: $phrase_count of six words," \
  "$phrase_rounds rounds of $phrase_runs runs" >&2
timed_rounds phrases "$phrase_rounds" "$phrase_runs" 1 \
  "$launch $one $static -w 6 -n $phrase_count" \
  "$launch $one $package -w 6 -n $phrase_count" \
  "$launch $one $xkcdpass -n 6 -c $phrase_count"
memory_runs=3 memory_and_faults \
  static_phrases_few "$one" "$static -w 6 -n 1000" \
  static_phrases_many "$one" "$static -w 6 -n 10000000" \
  package_phrases_few "$one" "$package -w 6 -n 1000" \
  package_phrases_many "$one" "$package -w 6 -n 10000000" \
  xkcdpass_phrases "$one" "$xkcdpass -n 6 -c $phrase_count"

describe() {
  local libraries
  libraries=$(ldd "$2" 2>/dev/null | awk '/=>/ { printf " %s", $1 }')
  echo "$1: $(stat -c %s "$2") bytes, shared libraries:${libraries:- none}."
}
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $(uname -sr);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)."
describe "passmint, static" "$static"
describe "passmint, Debian package" "$package"
echo
# Columns: the static build, the packaged build, pwgen, the empty program.
awk -v n="$passwords" \
  -v t="$(for k in 0 1 2; do round_median throughput "$k"; done)" \
  -v tr="$(round_ratio_range throughput 2 0) $(round_ratio_range throughput 2 1)" \
  -v s="$(cut -d' ' -f1 "$work/startup")" \
  -v sr="$(awk 'NR <= 2 { printf "%.2f–%.2f ", $4, $5 }' "$work/startup")" \
  -v sp="$(awk 'NR <= 2 { printf "%.2f ", $3 }' "$work/startup")" \
  -v c="$(cut -d' ' -f2 "$work/startup")" \
  -v i="$instructions_static $instructions_package $instructions_pwgen $instructions_bare" \
  -v f="$(for p in static_one package_one pwgen_one bare; do page_faults "$p"; done)" \
  -v m1="$(for p in static_one package_one pwgen_one bare; do peak_memory "$p"; done)" \
  -v mn="$(for p in static_many package_many pwgen_many; do peak_memory "$p"; done)" '
  # One row: up to four figures (a blank-separated list, shown as
  # `format`), the ratio of each build to pwgen (the ratio of the medians,
  # or the given `paired` medians of per-round ratios), followed by the
  # spread of that ratio when `ranges` has one (named by `spread`: the
  # lowest and highest per round, or the quartiles of paired runs), and
  # the target.
  function row(what, list, format, ranges, target, paired, spread,
               v, r, p, k, text, ratio) {
    sub(/^[ \n]+/, "", list)
    split(list, v, /[ \n]+/)
    split(ranges, r, " ")
    split(paired, p, " ")
    if (spread == "") spread = "rounds"
    for (k = 1; k <= 4; k++) {
      text[k] = (k in v && v[k] != "") ? sprintf(format, v[k]) : ""
    }
    for (k = 1; k <= 2; k++) {
      ratio[k] = sprintf("%.2f×", (k in p) ? p[k] : v[k] / v[3])
      if (r[k] != "") ratio[k] = ratio[k] " (" spread " " r[k] ")"
    }
    printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", what,
      text[1], text[2], text[3], text[4], ratio[1], ratio[2], target
  }
  # The blank-separated list of `list` with each figure times `factor`.
  function scaled(list, factor,    v, k, out) {
    split(list, v, /[ \n]+/)
    for (k = 1; k in v; k++) out = out " " v[k] * factor
    return out
  }
  BEGIN {
    split(t, tv, /\n/)
    print "| measure (median) | passmint, static | passmint, Debian package | pwgen -s -y | empty C program | static : pwgen | package : pwgen | target |"
    print "|---|---|---|---|---|---|---|---|"
    row("throughput, passwords/s (" n " of length 12)",
        (n / tv[1]) " " (n / tv[2]) " " (n / tv[3]), "%.0f", tr, "≥ 10×")
    row("start-up, one password, ms", scaled(s, 1000), "%.2f", sr,
        "≤ 1.2× static, ≤ 1.1× package", sp, "quartiles")
    row("start-up, one password, CPU time (user + system), ms",
        scaled(c, 1000), "%.2f")
    row("start-up, user-space instructions", i, "%d")
    row("start-up, minor page faults", f, "%d")
    row("peak memory, one password, KiB", m1, "%d", "", "≤ 1.5×")
    row("peak memory, " n " passwords, KiB", mn, "%d", "", "≤ 1.5×")
  }'
echo
echo "Wall times: throughput, medians over $throughput_rounds rounds of" \
  "hyperfine -N medians, each command started through the same static" \
  "launcher that sets its standard input; start-up, medians of" \
  "$startup_runs runs of each program, started in turn (bench/interleave.c)," \
  "with the median and quartiles of each run's ratio to the pwgen run of" \
  "its round;" \
  "instructions: valgrind --tool=callgrind; memory and page faults:" \
  "/usr/bin/time -f '%M %R'. Throughput ratios are pwgen's time over" \
  "passmint's, the others passmint's figure over pwgen's."

echo
# Rows: the static build, the packaged build, pwgen, openssl rand of the
# bytes the stream drew, openssl rand of the reference bytes, and the
# baseline if given. Ratios are of wall times, each round's median against
# the same round's, and medians over the rounds.
stream_row() {
  local k=$1 what=$2 drawn=$3 instructions=$4 memory=$5
  printf '| %s | %.3f | %.3f | %.0f | %s | %s | %s | %.2f× (%s) | %.2f× (%s) | %s |\n' \
    "$what" "$(round_median stream "$k")" "$(round_median stream.cpu "$k")" \
    "$(awk -v n="$stream_count" -v t="$(round_median stream "$k")" 'BEGIN { print n / t }')" \
    "$drawn" "$instructions" "$(peak_memory "$memory")" \
    "$(stream_ratio "$k" 3)" "$(round_ratio_range stream "$k" 3)" \
    "$(stream_ratio "$k" 4)" "$(round_ratio_range stream "$k" 4)" \
    "$(if [ "$k" -le 1 ] || [ "$k" -ge 5 ]; then awk -v a="$(round_median stream 2)" \
      -v b="$(round_median stream "$k")" 'BEGIN { printf "%.0f×", a / b }'; fi)"
}
# The median over the rounds of command a's wall time over command b's.
stream_ratio() {
  paste "$work/stream.$1" "$work/stream.$2" | awk '{ print $1 / $2 }' | median
}
echo "| command | wall time, s | CPU time, s | passwords/s | keystream a password, bytes | instructions a password | peak memory, KiB | time : openssl rand of the bytes drawn (rounds) | time : openssl rand of 23 words a password (rounds) | pwgen's time : its |"
echo "|---|---|---|---|---|---|---|---|---|---|"
stream_row 0 "passmint -n $stream_count 12, static" "$static_drawn" \
  "$static_instructions" static_stream
stream_row 1 "passmint -n $stream_count 12, Debian package" "$package_drawn" \
  "$package_instructions" package_stream
if [ -n "$baseline" ]; then
  stream_row 5 "passmint -n $stream_count 12, baseline ($baseline)" \
    "$baseline_drawn" "$baseline_instructions" baseline_stream
fi
stream_row 2 "pwgen -s -y 12 $stream_count" "" "" pwgen_stream
stream_row 3 "openssl rand $stream_bytes (the bytes drawn)" "" "" openssl_stream
stream_row 4 "openssl rand $reference_bytes (23 words of 4 bytes a password)" \
  "" "" reference_stream
echo
echo "Command stream: medians over $stream_rounds rounds of hyperfine -N" \
  "medians of $stream_runs runs, output to /dev/null; the ratios to" \
  "openssl are medians of each round's time over openssl's of the same" \
  "round, with the lowest and highest (at most 1 is the goal); keystream" \
  "and instructions: callgrind of one run (refills of $keystream_block" \
  "bytes, which the package's stripped program does not name;" \
  "instructions of the whole run over the passwords); memory:" \
  "/usr/bin/time -f %M, median of 3 runs."

echo
# Columns: the static build, the packaged build, xkcdpass.
awk -v n="$phrase_count" \
  -v t="$(for k in 0 1 2; do round_median phrases "$k"; done)" \
  -v tr="$(round_ratio_range phrases 2 0) $(round_ratio_range phrases 2 1)" \
  -v m="$(for p in static_phrases_few static_phrases_many package_phrases_few package_phrases_many xkcdpass_phrases; do peak_memory "$p"; done)" '
  BEGIN {
    split(t, tv, /\n/)
    split(tr, r, " ")
    split(m, mv, /\n/)
    print "| measure (median) | passmint, static | passmint, Debian package | xkcdpass | static : xkcdpass | package : xkcdpass | target |"
    print "|---|---|---|---|---|---|---|"
    printf "| passphrases/s (%d of six words) | %.0f | %.0f | %.0f | %.1f× (rounds %s) | %.1f× (rounds %s) | ≥ 50× |\n",
      n, n / tv[1], n / tv[2], n / tv[3], tv[3] / tv[1], r[1], tv[3] / tv[2], r[2]
    printf "| peak memory, 1,000 passphrases, KiB | %d | %d | | | | the same |\n", mv[1], mv[3]
    printf "| peak memory, 10,000,000 passphrases, KiB | %d | %d | | | | for both counts |\n", mv[2], mv[4]
    printf "| peak memory, %d passphrases, KiB | | | %d | | | |\n", n, mv[5]
  }'
echo
echo "Passphrases: medians over $phrase_rounds rounds of hyperfine -N medians" \
  "of $phrase_runs runs, output to /dev/null; the ratios are xkcdpass's" \
  "time over passmint's (higher is faster); memory: /usr/bin/time -f %M," \
  "median of 3 runs."

echo
PACKAGE=$deb bench/floor.sh
