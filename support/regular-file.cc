/*
 * Opens a path without waiting, checks its kind with fstat, then clears O_NONBLOCK before handing
 * the descriptor over. readRegularFile opens through openRegularFile and reads to end of file.
 * failWithReason copies errno's text before it closes anything, so the close cannot change the
 * reason reported.
 */
#include "support/regular-file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Device and inode are compared, so a name such as /dev/stdin that resolves to the object on
// descriptor 0 is accepted even when that object is a pipe.
bool isStandardInput(const struct stat &status) {
  struct stat input;
  return fstat(STDIN_FILENO, &input) == 0 && input.st_dev == status.st_dev &&
         input.st_ino == status.st_ino;
}

bool isAccepted(const struct stat &status, FileKinds kinds) {
  if (S_ISREG(status.st_mode)) return true;
  return kinds == FileKinds::kRegularOrStream &&
         (S_ISCHR(status.st_mode) || isStandardInput(status));
}

bool failWithReason(int fd, std::string *err) {
  *err = strerror(errno);
  if (fd != -1) close(fd);
  return false;
}

}  // namespace

bool openRegularFile(const std::string &path, int *fd, std::string *err, FileKinds kinds) {
  *fd = -1;
  // O_NONBLOCK keeps open from waiting for the writer of a named pipe.
  int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (opened == -1) return failWithReason(opened, err);
  struct stat status;
  if (fstat(opened, &status) != 0) return failWithReason(opened, err);
  if (!isAccepted(status, kinds)) {
    close(opened);
    *err = S_ISDIR(status.st_mode) ? strerror(EISDIR) : "not a regular file";
    return false;
  }
  // Reads of an accepted stream wait for its data like any other read.
  int flags = fcntl(opened, F_GETFL);
  if (flags == -1 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return failWithReason(opened, err);
  }
  *fd = opened;
  return true;
}

bool readRegularFile(const std::string &path, std::string *contents, std::string *err,
                     FileKinds kinds) {
  int fd;
  if (!openRegularFile(path, &fd, err, kinds)) return false;
  contents->clear();
  struct stat status;
  // Only a regular file's size is known ahead; for a stream the string grows as reads arrive.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    contents->reserve(static_cast<size_t>(status.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported as a failure.
      if (errno == EINTR) continue;
      return failWithReason(fd, err);
    }
    contents->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}
