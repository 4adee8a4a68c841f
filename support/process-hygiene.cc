#include "support/process-hygiene.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <ext/stdio_sync_filebuf.h>
#include <iostream>

namespace {

const char *gProgramName = "";
int gFirstWriteError = 0;

// stdio drops the bytes of a failed write and forgets why it failed; standard
// output goes through this function instead, which keeps the first reason.
ssize_t writeStandardOutput(void *, const char *bytes, size_t size) {
  size_t written = 0;
  while (written < size) {
    ssize_t result = write(STDOUT_FILENO, bytes + written, size - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      if (gFirstWriteError == 0) gFirstWriteError = result < 0 ? errno : EIO;
      return -1;
    }
    written += static_cast<size_t>(result);
  }
  return static_cast<ssize_t>(written);
}

// Puts stdout, and std::cout with it, on a stream that writes through
// writeStandardOutput, buffered as stdio buffers descriptor 1 itself.
void keepReasonsOfFailedWrites() {
  cookie_io_functions_t functions = {nullptr, writeStandardOutput, nullptr, nullptr};
  FILE *output = fopencookie(nullptr, "w", functions);
  if (output == nullptr) return;
  setvbuf(output, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = output;
  // Never destroyed: std::cout is flushed after every static object is gone.
  static auto *coutBuffer = new __gnu_cxx::stdio_sync_filebuf<char>(output);
  std::cout.rdbuf(coutBuffer);
}

// Runs at exit, after main has returned or exit was called.
void checkStandardOutput() {
  bool failed = fflush(stdout) != 0 || ferror(stdout) || std::cout.bad();
  if (!failed) return;
  int error = gFirstWriteError != 0 ? gFirstWriteError : EIO;
  if (error != EPIPE) fprintf(stderr, "%s: write error: %s\n", gProgramName, strerror(error));
  _exit(1);
}

}  // namespace

void guardStandardStreams(const char *program) {
  gProgramName = program;
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as every lower one is open.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) _exit(1);
  }
  signal(SIGPIPE, SIG_DFL);
  keepReasonsOfFailedWrites();
  atexit(checkStandardOutput);
}
