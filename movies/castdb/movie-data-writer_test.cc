#include "movies/castdb/movie-data-writer.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/castdb/synthetic-credits.h"
#include "movies/imdb.h"
#include "movies/records/data-folder_testing.h"
#include "movies/records/movie-data.h"
#include "movies/testing/test-data-files.h"

namespace {

// The worked positions: "Al" at 16 (NUL 18, pad 19, count 20, list 24), "Bobby" at
// 28 (NUL 33, count 34, list 36), "Carmen" at 40 (NUL 46, pad 47, count 48, pads,
// list 52); "Cab" at 12 (NUL 15, year 16, pad 17, count 18, list 20), "Dusk" at 28
// (NUL 32, year 33, count 34, list 36).
// The header, then a row per record, as laid out above.
// clang-format off
const Bytes kLittleEndianActors = {
    3, 0, 0, 0, 16, 0, 0, 0, 28, 0, 0, 0, 40, 0, 0, 0,
    'A', 'l', 0, 0, 1, 0, 0, 0, 12, 0, 0, 0,
    'B', 'o', 'b', 'b', 'y', 0, 1, 0, 12, 0, 0, 0,
    'C', 'a', 'r', 'm', 'e', 'n', 0, 0, 1, 0, 0, 0, 28, 0, 0, 0};
const Bytes kLittleEndianMovies = {
    2, 0, 0, 0, 12, 0, 0, 0, 28, 0, 0, 0,
    'C', 'a', 'b', 0, 0, 0, 2, 0, 16, 0, 0, 0, 28, 0, 0, 0,
    'D', 'u', 's', 'k', 0, 200, 1, 0, 40, 0, 0, 0};
const Bytes kBigEndianActors = {
    0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 28, 0, 0, 0, 40,
    'A', 'l', 0, 0, 0, 1, 0, 0, 0, 0, 0, 12,
    'B', 'o', 'b', 'b', 'y', 0, 0, 1, 0, 0, 0, 12,
    'C', 'a', 'r', 'm', 'e', 'n', 0, 0, 0, 1, 0, 0, 0, 0, 0, 28};
const Bytes kBigEndianMovies = {
    0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 28,
    'C', 'a', 'b', 0, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 28,
    'D', 'u', 's', 'k', 0, 200, 0, 1, 0, 0, 0, 40};
// clang-format on

std::vector<std::string> folderEntries(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  while (dirent *entry = dir == nullptr ? nullptr : readdir(dir)) {
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  if (dir != nullptr) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MovieDataWriterTest, LaysOutRecordsAtTheWorkedPositionsInBothOrders) {
  MovieDataFiles files;
  std::string problem;
  ASSERT_TRUE(layOutMovieData(workedExampleCredits(), ByteOrder::kLittleEndian, &files, &problem));
  EXPECT_EQ(kLittleEndianActors, files.actorData);
  EXPECT_EQ(kLittleEndianMovies, files.movieData);
  ASSERT_TRUE(layOutMovieData(workedExampleCredits(), ByteOrder::kBigEndian, &files, &problem));
  EXPECT_EQ(kBigEndianActors, files.actorData);
  EXPECT_EQ(kBigEndianMovies, files.movieData);
}

TEST(MovieDataWriterTest, WritesBothOrdersUnderTheRoot) {
  TemporaryFolder temporary;
  std::string root = temporary.path();
  std::string problem;
  ASSERT_TRUE(writeMovieData(workedExampleCredits(), root + "/data", &problem)) << problem;
  EXPECT_EQ(kLittleEndianActors, readBytes(root + "/data/little-endian/actordata"));
  EXPECT_EQ(kLittleEndianMovies, readBytes(root + "/data/little-endian/moviedata"));
  EXPECT_EQ(kBigEndianActors, readBytes(root + "/data/big-endian/actordata"));
  EXPECT_EQ(kBigEndianMovies, readBytes(root + "/data/big-endian/moviedata"));
}

// The new database is written beside the old one and swapped in whole, so
// nothing in the old one stands in its way; the user's own files stay.
TEST(MovieDataWriterTest, ReplacesTheWholeDatabaseKeepingOtherFiles) {
  TemporaryFolder temporary;
  std::string root = temporary.path() + "/db";
  std::string problem, noteProblem = "left from before";
  MovieCredits old;
  ASSERT_TRUE(old.addCredit("Old Timer", "Yore", 1800, &problem));
  ASSERT_TRUE(writeMovieData(old, root, &problem));
  ASSERT_EQ(0, system(("cd " + root +
                       " && rm -r big-endian && touch big-endian && mkdir mine little-endian/"
                       ".lists-agree.new && echo a > mine/a && echo b > little-endian/b")
                          .c_str()));

  ASSERT_TRUE(writeMovieData(workedExampleCredits(), root, &problem, &noteProblem)) << problem;
  EXPECT_EQ("", noteProblem);
  EXPECT_EQ(kLittleEndianActors, readBytes(root + "/little-endian/actordata"));
  EXPECT_EQ(kBigEndianMovies, readBytes(root + "/big-endian/moviedata"));
  EXPECT_EQ("a\n", readFile(root + "/mine/a"));
  EXPECT_EQ((std::vector<std::string>{"actordata", "b", "moviedata"}),
            folderEntries(root + "/little-endian"));
  EXPECT_EQ(std::vector<std::string>(), leftoversOf(root));
}

// What the note beside the files vouches for besides the lists' agreement
// (checked in list-agreement's tests): records in the order of their tables.
TEST(MovieDataWriterTest, ItsNoteIsTrueOfTheFiles) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(makeSyntheticCredits({400, 150, 2000, 5}, &credits, &problem)) << problem;
  TemporaryFolder temporary;
  ASSERT_TRUE(writeMovieData(credits, temporary.path(), &problem)) << problem;
  MovieData data(temporary.path() + "/" + byteOrderFolder(kDataByteOrder));
  ASSERT_TRUE(data.usable(&problem)) << problem;
  ASSERT_TRUE(data.records().recordsKnownInTableOrder());
  EXPECT_TRUE(recordsInTableOrder(data.records()));
}

TEST(MovieDataWriterTest, WritesEmptyTablesForNoCredits) {
  MovieDataFiles files;
  std::string problem;
  ASSERT_TRUE(layOutMovieData(MovieCredits(), ByteOrder::kLittleEndian, &files, &problem));
  EXPECT_EQ(Bytes(4, 0), files.actorData);
  EXPECT_EQ(Bytes(4, 0), files.movieData);
}

}  // namespace

namespace {

// Which database `root` holds, by check and a lookup in both byte orders:
// "old", "new", or what is wrong.
std::string databaseIn(const std::string &root, const MovieCredits &old,
                       const MovieCredits &young) {
  std::string found;
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string folder = root + "/" + byteOrderFolder(order), report;
    if (!checkMovieData(folder, order, &report)) return report;
    std::string which;
    for (const auto &[name, credits] :
         {std::make_pair("old", &old), std::make_pair("new", &young)}) {
      MovieDataFiles files;
      std::string problem;
      EXPECT_TRUE(layOutMovieData(*credits, order, &files, &problem));
      if (readBytes(folder + "/actordata") == files.actorData &&
          readBytes(folder + "/moviedata") == files.movieData) {
        which = name;
      }
    }
    if (which.empty()) return folder + " holds neither";
    if (!found.empty() && found != which) return "a mix of both";
    found = which;
  }
  std::vector<film> films;
  imdb db(root + "/" + byteOrderFolder(kDataByteOrder));
  if (db.getCredits("Old Timer", films) != (found == "old")) return "a lookup disagrees";
  return found;
}

int gCallsLeft;

void stopAtZero() {
  if (--gCallsLeft == 0) raise(SIGKILL);
}

class ReplacementKillTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(old_.addCredit("Old Timer", "Yore", 1800, &problem));
    ASSERT_TRUE(makeSyntheticCredits({400, 150, 2000, 5}, &young_, &problem)) << problem;
  }

  // Writes the old database into a fresh root, then the new one in a child
  // that stops itself after `callsLeft` system calls of the swap (0: never)
  // or that `stop` ends; true when the child ended by SIGKILL.
  bool killedWhileReplacing(const std::string &root, int callsLeft,
                            const std::function<void(pid_t)> &stop) {
    std::string problem;
    EXPECT_TRUE(writeMovieData(old_, root, &problem)) << problem;
    pid_t child = fork();
    if (child == 0) {
      gCallsLeft = callsLeft;
      if (callsLeft > 0) setAfterSystemCallForTesting(stopAtZero);
      _exit(writeMovieData(young_, root, &problem) ? 0 : 1);
    }
    stop(child);
    int status;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    return WIFSIGNALED(status);
  }

  MovieCredits old_, young_;
};

// A kill after each system call of the replacement in turn leaves the old
// database or the new one, whole, and the new one from the swap on.
TEST_F(ReplacementKillTest, AKillAfterAnySystemCallLeavesOldOrNew) {
  bool killed = true, swapped = false;
  for (int call = 1; killed; call++) {
    TemporaryFolder temporary;
    const std::string root = temporary.path() + "/db";
    killed = killedWhileReplacing(root, call, [](pid_t) {});
    std::string found = databaseIn(root, old_, young_);
    EXPECT_TRUE(found == "old" || found == "new") << "after call " << call << ": " << found;
    EXPECT_FALSE(swapped && found == "old") << "after call " << call;
    swapped = swapped || found == "new";
  }
  EXPECT_TRUE(swapped);
}

TEST_F(ReplacementKillTest, AKillAtARandomMomentLeavesOldOrNew) {
  for (unsigned seed = 1; seed <= 40; seed++) {
    TemporaryFolder temporary;
    const std::string root = temporary.path() + "/db";
    srand(seed);
    useconds_t delay = static_cast<useconds_t>(rand() % 30000);
    killedWhileReplacing(root, 0, [&](pid_t child) {
      usleep(delay);
      kill(child, SIGKILL);
    });
    std::string found = databaseIn(root, old_, young_);
    EXPECT_TRUE(found == "old" || found == "new") << "seed " << seed << ": " << found;
  }
}

}  // namespace
