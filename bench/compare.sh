#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Measures passmint as a whole process next to Debian's pwgen (-s -y, its
# secure mode with symbols) and an empty C program, side by side in one run:
#   throughput  100,000 passwords of length 12 (passmint through its dialogue
#               from piped answers) against pwgen -s -y 12 100000;
#   start-up    one password against pwgen -s -y 12 1 and the empty program,
#               as wall time (hyperfine) and as user-space instructions
#               (callgrind, which a busy machine does not disturb);
#   memory      peak resident set (/usr/bin/time -f %M) for one password and
#               for 100,000, and the minor page faults of one password.
# Prints a Markdown table of medians and the ratios of passmint's figures to
# pwgen's.
#
# Usage: bench/compare.sh
# Environment (defaults): THROUGHPUT_ROUNDS (3) of THROUGHPUT_RUNS (3),
#   STARTUP_ROUNDS (10) of STARTUP_RUNS (50), MEMORY_RUNS (15),
#   BUILD_DIR (build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."

throughput_rounds=${THROUGHPUT_ROUNDS:-3}
throughput_runs=${THROUGHPUT_RUNS:-3}
startup_rounds=${STARTUP_ROUNDS:-10}
startup_runs=${STARTUP_RUNS:-50}
memory_runs=${MEMORY_RUNS:-15}
build=${BUILD_DIR:-build/bench}
passwords=100000

tools/install-packages g++ gcc libc6-dev cmake make pkg-config \
  libsodium-dev libicu-dev hyperfine pwgen time valgrind

echo "== building passmint (Release, static dependencies) in $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPASSMINT_STATIC_DEPS=ON \
  -DPASSMINT_STATIC_LIBC=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target passmint >/dev/null
passmint=$(cd "$build" && pwd)/passmint
pwgen=$(command -v pwgen)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# The answers, prepared once: "12" and "y" for every password but the last,
# then "12" and "n".
one=$work/one.txt
many=$work/many.txt
printf '12\nn\n' >"$one"
awk -v n="$passwords" 'BEGIN { for (i = 1; i < n; i++) printf "12\ny\n"
                                printf "12\nn\n" }' >"$many"

# Check that the workloads do what they claim before timing them.
made=$("$passmint" <"$many" | grep -c '^Your password is :  ')
[ "$made" -eq "$passwords" ] || { echo "passmint made $made passwords" >&2; exit 1; }
made=$("$pwgen" -s -y 12 "$passwords" | wc -l)
[ "$made" -eq "$passwords" ] || { echo "pwgen made $made passwords" >&2; exit 1; }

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
memory_and_faults() {
  rm -f "$work"/rss.*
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
  "$launch $many $passmint" \
  "$launch $one $pwgen -s -y 12 $passwords"

echo "== start-up: one password, $startup_rounds rounds of $startup_runs runs" >&2
timed_rounds startup "$startup_rounds" "$startup_runs" 10 \
  "$launch $one $passmint" \
  "$launch $one $pwgen -s -y 12 1" \
  "$launch $one $bare"

echo "== start-up instructions (callgrind)" >&2
instructions_passmint=$(instructions "$one" "$passmint")
instructions_pwgen=$(instructions "$one" "$pwgen" -s -y 12 1)
instructions_bare=$(instructions "$one" "$bare")

echo "== peak memory and page faults, $memory_runs runs each" >&2
memory_and_faults \
  passmint_one "$one" "$passmint" \
  pwgen_one "$one" "$pwgen -s -y 12 1" \
  bare "$one" "$bare" \
  passmint_many "$many" "$passmint" \
  pwgen_many "$one" "$pwgen -s -y 12 $passwords"

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
libraries=$(ldd "$passmint" 2>/dev/null | awk '/=>/ { printf "%s ", $1 }')
echo
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $(uname -sr);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)."
echo "passmint: $(stat -c %s "$passmint") bytes, shared libraries:" \
  "${libraries:-none}."
echo
awk -v n="$passwords" \
  -v tm="$(round_median throughput 0)" -v tp="$(round_median throughput 1)" \
  -v tr="$(round_ratio_range throughput 1 0)" \
  -v sm="$(round_median startup 0)" -v sp="$(round_median startup 1)" \
  -v sb="$(round_median startup 2)" \
  -v sr="$(round_ratio_range startup 0 1)" \
  -v cm="$(round_median startup.cpu 0)" -v cp="$(round_median startup.cpu 1)" \
  -v cb="$(round_median startup.cpu 2)" \
  -v im="$instructions_passmint" -v ip="$instructions_pwgen" \
  -v ib="$instructions_bare" \
  -v fm="$(page_faults passmint_one)" -v fp="$(page_faults pwgen_one)" \
  -v fb="$(page_faults bare)" \
  -v m1m="$(peak_memory passmint_one)" -v m1p="$(peak_memory pwgen_one)" \
  -v m1b="$(peak_memory bare)" \
  -v mnm="$(peak_memory passmint_many)" -v mnp="$(peak_memory pwgen_many)" '
  function row(what, m, p, b, ratio, target) {
    printf "| %s | %s | %s | %s | %s | %s |\n", what, m, p, b, ratio, target
  }
  BEGIN {
    print "| measure (median) | passmint | pwgen -s -y | empty C program | passmint : pwgen | target |"
    print "|---|---|---|---|---|---|"
    row("throughput, passwords/s (" n " of length 12)",
        sprintf("%.0f", n / tm), sprintf("%.0f", n / tp), "",
        sprintf("%.1f× (rounds %s)", tp / tm, tr), "≥ 10×")
    row("start-up, one password, ms",
        sprintf("%.2f", sm * 1000), sprintf("%.2f", sp * 1000),
        sprintf("%.2f", sb * 1000),
        sprintf("%.2f× (rounds %s)", sm / sp, sr), "≤ 1.2×")
    row("start-up, one password, CPU time (user + system), ms",
        sprintf("%.2f", cm * 1000), sprintf("%.2f", cp * 1000),
        sprintf("%.2f", cb * 1000), sprintf("%.2f×", cm / cp), "")
    row("start-up, user-space instructions",
        im, ip, ib, sprintf("%.2f×", im / ip), "")
    row("start-up, minor page faults", fm, fp, fb, sprintf("%.2f×", fm / fp), "")
    row("peak memory, one password, KiB",
        m1m, m1p, m1b, sprintf("%.2f×", m1m / m1p), "≤ 1.5×")
    row("peak memory, " n " passwords, KiB",
        mnm, mnp, "", sprintf("%.2f×", mnm / mnp), "≤ 1.5×")
  }'
echo
echo "Wall times: medians over rounds ($throughput_rounds for throughput," \
  "$startup_rounds for start-up) of hyperfine -N medians, each command" \
  "started through the same static launcher that sets its standard input;" \
  "instructions: valgrind --tool=callgrind; memory and page faults:" \
  "/usr/bin/time -f '%M %R'. Throughput ratio is pwgen's time over" \
  "passmint's."
