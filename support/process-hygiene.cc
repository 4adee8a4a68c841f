#include "support/process-hygiene.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <iostream>
#include <streambuf>

namespace {

const char *gProgramName = "";
int gFirstWriteError = 0;

void noteWriteError() {
  if (gFirstWriteError == 0) gFirstWriteError = errno != 0 ? errno : EIO;
}

// Passes std::cout's output on to the buffer it had and keeps the reason of the
// first failed write: stdio drops the unwritten bytes and the stream stops
// writing, so by exit the reason would be lost.
class ReasonKeepingBuffer : public std::streambuf {
 public:
  explicit ReasonKeepingBuffer(std::streambuf *next) : next_(next) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return sync() == 0 ? 0 : c;
    errno = 0;
    int written = next_->sputc(traits_type::to_char_type(c));
    if (written == traits_type::eof()) noteWriteError();
    return written;
  }
  std::streamsize xsputn(const char *text, std::streamsize length) override {
    errno = 0;
    std::streamsize written = next_->sputn(text, length);
    if (written != length) noteWriteError();
    return written;
  }
  int sync() override {
    errno = 0;
    int result = next_->pubsync();
    if (result != 0) noteWriteError();
    return result;
  }

 private:
  std::streambuf *next_;
};

// Runs at exit, after main has returned or exit was called. std::cout writes
// through stdio, so flushing stdout covers both kinds of output.
void checkStandardOutput() {
  errno = 0;
  if (fflush(stdout) != 0) noteWriteError();
  if (ferror(stdout) || std::cout.bad()) noteWriteError();
  if (gFirstWriteError == 0) return;
  if (gFirstWriteError != EPIPE) {
    fprintf(stderr, "%s: write error: %s\n", gProgramName, strerror(gFirstWriteError));
  }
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
  static ReasonKeepingBuffer coutBuffer(std::cout.rdbuf());
  std::cout.rdbuf(&coutBuffer);
  atexit(checkStandardOutput);
}
