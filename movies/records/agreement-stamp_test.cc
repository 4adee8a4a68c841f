/*
 * Tests that the note vouches for the data files only as castdb wrote them. The first test writes
 * folders in both byte orders, changes the little-endian one in a different way for each case, and
 * checks the verdict. The second test writes notes by hand, with one field of the actor file's
 * line spoiled or the note's time set, to show that each rule refuses the note on its own.
 */
#include "movies/records/agreement-stamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// Whether the note in `folder` vouches for the files there as they are now.
bool stamped(const std::string &folder) {
  // A file that cannot be opened gives -1, which agreementStamped refuses.
  int actors = open((folder + "/actordata").c_str(), O_RDONLY);
  int movies = open((folder + "/moviedata").c_str(), O_RDONLY);
  bool vouched = agreementStamped(folder, actors, movies);
  if (actors >= 0) close(actors);
  if (movies >= 0) close(movies);
  return vouched;
}

void copyFile(const std::string &from, const std::string &to) { writeBytes(to, readBytes(from)); }

// Compares seconds, then nanoseconds within the same second.
bool earlierOrSame(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

TEST(AgreementStampTest, VouchesOnlyForTheFilesCastdbWrote) {
  const std::string little = "/little-endian", big = "/big-endian";
  const struct {
    const char *change;
    bool vouched;
    std::function<void(const std::string &root)> apply;
  } cases[] = {
      {"as written", true, [](const std::string &) {}},
      {"a byte written again in place", false,
       [&](const std::string &root) {
         // Writing back the byte that was already there leaves the contents unchanged but moves
         // the file's modification and change times, which the note names.
         int fd = open((root + little + "/moviedata").c_str(), O_RDWR);
         ASSERT_GE(fd, 0);
         char first;
         ASSERT_EQ(1, pread(fd, &first, 1, 0));
         ASSERT_EQ(1, pwrite(fd, &first, 1, 0));
         close(fd);
       }},
      {"a file replaced by a copy of itself", false,
       [&](const std::string &root) {
         // The copy has the same bytes but a new inode, and rename puts it in place of the
         // original.
         copyFile(root + little + "/actordata", root + "/copy");
         ASSERT_EQ(0, rename((root + "/copy").c_str(), (root + little + "/actordata").c_str()));
       }},
      {"the note of the other folder", false,
       [&](const std::string &root) {
         copyFile(root + big + "/" + kAgreementStampName,
                  root + little + "/" + kAgreementStampName);
       }},
      {"no note", false,
       [&](const std::string &root) {
         ASSERT_EQ(0, unlink((root + little + "/" + kAgreementStampName).c_str()));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change);
    TemporaryFolder folder;
    std::string problem;
    ASSERT_TRUE(writeMovieData(workedExampleCredits(), folder.path(), &problem)) << problem;
    // The untouched big-endian folder shows that writeMovieData left a note that vouches, before
    // any change is made to the other folder.
    EXPECT_TRUE(stamped(folder.path() + big));
    c.apply(folder.path());
    EXPECT_EQ(c.vouched, stamped(folder.path() + little));
  }
}

// The fields of a data file as a note names them.
struct Described {
  unsigned long long device, inode;
  long long size;
  struct timespec modified, changed;
};

Described describedAs(const std::string &path) {
  struct stat status;
  EXPECT_EQ(0, stat(path.c_str(), &status));
  return {static_cast<unsigned long long>(status.st_dev),
          static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
          status.st_mtim, status.st_ctim};
}

// Writes one note line in the layout this test uses: name, device, inode, size, then both times as
// seconds and nine-digit nanoseconds.
std::string line(const char *name, const Described &file) {
  char text[200];
  snprintf(text, sizeof text, "%s %llu %llu %lld %lld.%09ld %lld.%09ld\n", name, file.device,
           file.inode, file.size, static_cast<long long>(file.modified.tv_sec),
           file.modified.tv_nsec, static_cast<long long>(file.changed.tv_sec),
           file.changed.tv_nsec);
  return text;
}

// Each thing the note names refuses it on its own: a note that names the
// actor file with one field off, that was last modified no later than the
// files last changed, or that claims less than castdb's note does, vouches for
// nothing.
TEST(AgreementStampTest, EachRuleRefusesTheNoteOnItsOwn) {
  // kNone leaves the note's time at the files' last change, which must not count as after it.
  const struct timespec kSecond = {1, 0}, kNone = {0, 0};
  const struct {
    const char *rule;
    void (*spoil)(Described *actors);
    struct timespec noteAfterChange;  // the note's time, after the later change
    bool vouched;
    // Every case uses castdb's claims except the last, which claims less.
    const char *claims = "lists agree\nrecords in table order\n";
  } cases[] = {
      {"every field right, the note a second later", [](Described *) {}, kSecond, true},
      {"another device", [](Described *a) { a->device++; }, kSecond, false},
      {"another inode", [](Described *a) { a->inode++; }, kSecond, false},
      {"another size", [](Described *a) { a->size++; }, kSecond, false},
      {"another modification time", [](Described *a) { a->modified.tv_nsec ^= 1; }, kSecond, false},
      {"another change time", [](Described *a) { a->changed.tv_sec--; }, kSecond, false},
      {"the note in the tick of the files' last change", [](Described *) {}, kNone, false},
      {"an older note, silent on the records' order", [](Described *) {}, kSecond, false,
       "lists agree\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    TemporaryFolder folder;
    const std::string root = folder.path(), data = root + "/little-endian";
    std::string problem;
    ASSERT_TRUE(writeMovieData(workedExampleCredits(), root, &problem)) << problem;
    Described actors = describedAs(data + "/actordata"), movies = describedAs(data + "/moviedata");
    // The note must follow the later of the two change times.
    struct timespec lastChange =
        earlierOrSame(actors.changed, movies.changed) ? movies.changed : actors.changed;
    // The spoiling comes after lastChange is taken, so the note's time stays tied to the real
    // files.
    c.spoil(&actors);
    const std::string note = data + "/" + kAgreementStampName;
    writeBytes(note, bytesOf(c.claims + line("actordata", actors) + line("moviedata", movies)));
    struct timespec noteTime = lastChange;
    noteTime.tv_sec += c.noteAfterChange.tv_sec;
    const struct timespec times[2] = {noteTime, noteTime};
    // Setting the note's times by hand decides whether it counts as written after the files.
    ASSERT_EQ(0, utimensat(AT_FDCWD, note.c_str(), times, 0));
    EXPECT_EQ(c.vouched, stamped(data));
  }
}

}  // namespace
