// SPDX-License-Identifier: ISC
// Times short commands against each other on a shared, noisy machine: the
// commands are started in turn, one run each per round, so that drifting
// load weighs on all of them alike, and each run is also compared with the
// reference command's run of the same round.
//
//   interleave RUNS WARMUP REF INPUT COMMAND...
//
// Each COMMAND is one argument, its words separated by single spaces; each
// run reads INPUT as standard input and writes to /dev/null. After WARMUP
// untimed rounds come RUNS timed ones. Prints one line a command: its
// median wall time and median CPU time (user + system) in seconds, the
// median and the quartiles of its wall time over that of its reference
// command in the same round, and its median count of minor page faults
// (getrusage's, the kernel's own). REF names the reference by its place
// among the commands, counted from 0: one number for all of them, or one
// for each, separated by commas ("0,0,2,2"). A command that fails stops it.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { max_words = 64 };

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

// The q-quantile of the n values (nearest rank); sorts them.
static double quantile(double* values, int n, double q) {
  qsort(values, (size_t)n, sizeof *values, by_value);
  return values[(int)(q * (n - 1) + 0.5)];
}

static double seconds(struct timeval t) {
  return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: interleave RUNS WARMUP REF INPUT COMMAND...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  const int warmup = atoi(argv[2]);
  const char* input = argv[4];
  const int count = argc - 5;
  int* ref = calloc((size_t)count, sizeof *ref);
  char*** words = calloc((size_t)count, sizeof *words);
  double* wall = calloc((size_t)runs * (size_t)count, sizeof *wall);
  double* cpu = calloc((size_t)runs * (size_t)count, sizeof *cpu);
  double* ratio = calloc((size_t)runs * (size_t)count, sizeof *ratio);
  double* faults = calloc((size_t)runs * (size_t)count, sizeof *faults);
  if (!ref || !words || !wall || !cpu || !ratio || !faults) {
    fprintf(stderr, "interleave: out of memory\n");
    return 1;
  }
  // REF: one place for all the commands, or one place a command.
  int listed = 1;
  for (const char* c = argv[3]; *c != '\0'; c++) {
    listed += *c == ',';
  }
  int bad_ref = listed != 1 && listed != count;
  const char* refs = argv[3];
  for (int k = 0; k < count && !bad_ref; k++) {
    char* end = NULL;
    ref[k] = (int)strtol(refs, &end, 10);
    bad_ref = end == refs || ref[k] < 0 || ref[k] >= count ||
              (*end != ',' && *end != '\0');
    if (listed > 1) {
      refs = end + 1;
    }
  }
  if (runs < 1 || warmup < 0 || bad_ref) {
    fprintf(stderr, "interleave: bad RUNS, WARMUP or REF\n");
    return 2;
  }
  for (int k = 0; k < count; k++) {
    char* text = strdup(argv[5 + k]);
    words[k] = calloc(max_words, sizeof *words[k]);
    if (!text || !words[k]) {
      fprintf(stderr, "interleave: out of memory\n");
      return 1;
    }
    int w = 0;
    for (char* word = strtok(text, " "); word && w < max_words - 1;
         word = strtok(NULL, " ")) {
      words[k][w++] = word;
    }
  }

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  for (int round = -warmup; round < runs; round++) {
    for (int k = 0; k < count; k++) {
      struct timespec start;
      struct timespec end;
      struct rusage usage;
      pid_t pid;
      int status;
      clock_gettime(CLOCK_MONOTONIC, &start);
      if (posix_spawn(&pid, words[k][0], &files, NULL, words[k], environ) !=
              0 ||
          wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        fprintf(stderr, "interleave: %s failed\n", argv[5 + k]);
        return 1;
      }
      clock_gettime(CLOCK_MONOTONIC, &end);
      if (round >= 0) {
        const size_t at = (size_t)k * (size_t)runs + (size_t)round;
        wall[at] = (double)(end.tv_sec - start.tv_sec) +
                   (double)(end.tv_nsec - start.tv_nsec) / 1e9;
        cpu[at] = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        faults[at] = (double)usage.ru_minflt;
      }
    }
  }

  // Every ratio first: the medians below sort the times in place.
  for (int k = 0; k < count; k++) {
    for (int round = 0; round < runs; round++) {
      const size_t at = (size_t)k * (size_t)runs + (size_t)round;
      ratio[at] =
          wall[at] / wall[(size_t)ref[k] * (size_t)runs + (size_t)round];
    }
  }
  for (int k = 0; k < count; k++) {
    const size_t at = (size_t)k * (size_t)runs;
    printf("%.9f %.9f %.4f %.4f %.4f %.0f\n", quantile(wall + at, runs, 0.5),
           quantile(cpu + at, runs, 0.5), quantile(ratio + at, runs, 0.5),
           quantile(ratio + at, runs, 0.25), quantile(ratio + at, runs, 0.75),
           quantile(faults + at, runs, 0.5));
  }
  return 0;
}
