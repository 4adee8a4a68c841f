/*
 * Writes and checks the note that vouches for the two data files. Writer and checker build the
 * same text, the claims followed by the files' identity. A check is then an exact comparison of
 * the note's bytes with that text built from the open files as they are now, plus a test that the
 * note was modified after them.
 */
#include "movies/records/agreement-stamp.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/regular-file.h"

// Writer and checker both use this text, so a note with other claims, such as an older note's,
// compares unequal.
static std::string noteFor(const struct stat &actors, const struct stat &movies) {
  return "lists agree\nrecords in table order\n" + dataFilesIdentity(actors, movies);
}

bool writeAgreementStamp(const std::string &folder, std::string *problem) {
  struct stat actors, movies;
  if (!statDataFiles(folder, &actors, &movies, problem)) return false;
  const std::string path = folder + "/" + kAgreementStampName;
  // A clock that does not move leaves no note, and the files are then read
  // whole when searched.
  bool later = false;
  auto touch = [&](int fd) {
    later = touchAfterDataFiles(fd, actors, movies);
    return true;
  };
  if (!writeScratchFile(path, noteFor(actors, movies), touch, problem)) return false;
  // When the note could not be dated after the files, both the scratch file and any note already
  // in place are removed, so no stale note is left.
  if (later) return putInPlace(path, problem);
  unlink(scratchPathOf(path).c_str());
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
  // Reading stops once more than the expected text has arrived; got is then positive and the check
  // fails without reading the rest.
  while (status && contents.size() <= expected.size() &&
         (got = read(fd, buffer, sizeof buffer)) > 0) {
    contents.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return status && got == 0 && contents == expected &&
         writtenAfterDataFiles(noteStatus.st_mtim, actors, movies);
}
