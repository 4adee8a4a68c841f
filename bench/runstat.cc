// runstat: runs a program and reports what it cost, for the benchmark script.
//
//   runstat <report file> <program> [arguments...]
//
// Standard input and output pass through. The report file gets one line:
// wall seconds, user seconds, system seconds and peak resident KiB of the
// program, read from wait4 with microsecond precision. The exit status is the
// program's, or 127 when it cannot be started.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(const struct timeval &t) { return t.tv_sec + t.tv_usec / 1e6; }

static double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: runstat <report file> <program> [arguments...]\n");
    return 2;
  }
  double start = now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    perror("runstat");
    return 127;
  }
  double wall = now() - start;
  FILE *report = fopen(argv[1], "w");
  if (report == nullptr) {
    perror(argv[1]);
    return 127;
  }
  fprintf(report, "%.6f %.6f %.6f %ld\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
          usage.ru_maxrss);
  fclose(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
