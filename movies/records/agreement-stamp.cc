#include "movies/records/agreement-stamp.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "support/regular-file.h"

// A note written in a later tick than both files last changed stays true: any
// later change to a file gives it a change time no earlier than the note's,
// which voids the note even when the tick is the note's own.

namespace {

bool earlier(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The file as the note names it.
std::string describe(const struct stat &status) {
  char line[200];
  snprintf(line, sizeof line, "%llu %llu %lld %lld.%09ld %lld.%09ld",
           static_cast<unsigned long long>(status.st_dev),
           static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
           static_cast<long long>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec),
           static_cast<long long>(status.st_ctim.tv_sec),
           static_cast<long>(status.st_ctim.tv_nsec));
  return line;
}

std::string noteFor(const struct stat &actors, const struct stat &movies) {
  return "lists agree\nrecords in table order\n" + dataFilesIdentity(actors, movies);
}

bool failed(const std::string &what, std::string *problem) {
  *problem = what + ": " + strerror(errno);
  return false;
}

// Writes `note` to `path` whole, aside and then renamed, so that a reader
// never sees half a note; sets `written` to the note's status.
bool writeNote(const std::string &path, const std::string &note, struct stat *written,
               std::string *problem) {
  std::string temporary = path + ".new";
  // What a crash or a user left under the scratch name goes first, and the
  // note is made afresh there: writing it neither waits on a named pipe nor
  // follows a link out of the folder.
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    return failed("cannot write " + temporary, problem);
  }
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return failed("cannot write " + temporary, problem);
  FILE *out = fdopen(fd, "w");
  if (out == nullptr) {
    failed("cannot write " + temporary, problem);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool ok = fputs(note.c_str(), out) >= 0;
  ok = fclose(out) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0 || stat(path.c_str(), written) != 0) {
    failed("cannot write " + path, problem);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string dataFilesIdentity(const struct stat &actors, const struct stat &movies) {
  return "actordata " + describe(actors) + "\nmoviedata " + describe(movies) + "\n";
}

bool writtenAfterDataFiles(const struct timespec &noteTime, const struct stat &actors,
                           const struct stat &movies) {
  return earlier(actors.st_ctim, noteTime) && earlier(movies.st_ctim, noteTime);
}

bool writeAgreementStamp(const std::string &folder, std::string *problem) {
  struct stat actors, movies;
  if (stat((folder + "/actordata").c_str(), &actors) != 0 ||
      stat((folder + "/moviedata").c_str(), &movies) != 0) {
    return failed("cannot look at the data files in " + folder, problem);
  }
  const std::string path = folder + "/" + kAgreementStampName, note = noteFor(actors, movies);
  // A tick is a few milliseconds; a clock that does not move in a second is
  // given up on, and the files are then read whole when searched.
  for (int attempt = 0; attempt < 500; attempt++) {
    struct stat written;
    if (!writeNote(path, note, &written, problem)) return false;
    if (writtenAfterDataFiles(written.st_mtim, actors, movies)) return true;
    const struct timespec kWait = {0, 2000000};
    nanosleep(&kWait, nullptr);
  }
  unlink(path.c_str());
  return true;
}

bool agreementStamped(const std::string &folder, int actorsFd, int moviesFd) {
  struct stat actors, movies, noteStatus;
  if (actorsFd < 0 || moviesFd < 0 || fstat(actorsFd, &actors) != 0 ||
      fstat(moviesFd, &movies) != 0) {
    return false;
  }
  int fd;
  std::string err;
  if (!openRegularFile(folder + "/" + kAgreementStampName, &fd, &err)) return false;
  std::string expected = noteFor(actors, movies), contents;
  char buffer[512];
  ssize_t got = 0;
  bool status = fstat(fd, &noteStatus) == 0;
  while (status && contents.size() <= expected.size() &&
         (got = read(fd, buffer, sizeof buffer)) > 0) {
    contents.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return status && got == 0 && contents == expected &&
         writtenAfterDataFiles(noteStatus.st_mtim, actors, movies);
}
