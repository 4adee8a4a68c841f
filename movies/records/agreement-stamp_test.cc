#include "movies/records/agreement-stamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// Whether the note in `folder` vouches for the files there as they are now.
bool stamped(const std::string &folder) {
  int actors = open((folder + "/actordata").c_str(), O_RDONLY);
  int movies = open((folder + "/moviedata").c_str(), O_RDONLY);
  bool vouched = agreementStamped(folder, actors, movies);
  if (actors >= 0) close(actors);
  if (movies >= 0) close(movies);
  return vouched;
}

void copyFile(const std::string &from, const std::string &to) { writeBytes(to, readBytes(from)); }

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
         int fd = open((root + little + "/moviedata").c_str(), O_RDWR);
         ASSERT_GE(fd, 0);
         char first;
         ASSERT_EQ(1, pread(fd, &first, 1, 0));
         ASSERT_EQ(1, pwrite(fd, &first, 1, 0));
         close(fd);
       }},
      {"a file replaced by a copy of itself", false,
       [&](const std::string &root) {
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
    EXPECT_TRUE(stamped(folder.path() + big));
    c.apply(folder.path());
    EXPECT_EQ(c.vouched, stamped(folder.path() + little));
  }
}

}  // namespace
