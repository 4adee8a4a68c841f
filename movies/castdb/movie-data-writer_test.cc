#include "movies/castdb/movie-data-writer.h"

#include <dirent.h>
#include <stdlib.h>

#include "gtest/gtest.h"
#include "movies/castdb/synthetic-credits.h"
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

TEST(MovieDataWriterTest, LeavesTheOldFilesWhenTheNewOnesCannotAllBeWritten) {
  TemporaryFolder temporary;
  std::string root = temporary.path();
  std::string problem;
  MovieCredits old;
  ASSERT_TRUE(old.addCredit("Old Timer", "Yore", 1800, &problem));
  ASSERT_TRUE(writeMovieData(old, root, &problem));
  Bytes oldActors = readBytes(root + "/little-endian/actordata");
  ASSERT_EQ(0, system(("rm -r " + root + "/big-endian && touch " + root + "/big-endian").c_str()));

  EXPECT_FALSE(writeMovieData(workedExampleCredits(), root, &problem));
  EXPECT_EQ("cannot write " + root + "/big-endian/actordata: Not a directory", problem);
  EXPECT_EQ(oldActors, readBytes(root + "/little-endian/actordata"));
  EXPECT_EQ((std::vector<std::string>{"actordata", "moviedata"}),
            folderEntries(root + "/little-endian"));
}

TEST(MovieDataWriterTest, PutsEveryNewFileInPlaceOrNone) {
  TemporaryFolder temporary;
  std::string root = temporary.path();
  std::string problem;
  MovieCredits old;
  ASSERT_TRUE(old.addCredit("Old Timer", "Yore", 1800, &problem));
  ASSERT_TRUE(writeMovieData(old, root, &problem));
  std::vector<std::string> kept = {"little-endian/actordata", "little-endian/moviedata",
                                   "big-endian/actordata"};
  std::vector<Bytes> oldBytes;
  for (const std::string &file : kept) oldBytes.push_back(readBytes(root + "/" + file));
  // Every new file is complete before a folder in place of the last old one
  // stops it from going in.
  ASSERT_EQ(
      0, system(("rm " + root + "/big-endian/moviedata && mkdir " + root + "/big-endian/moviedata")
                    .c_str()));

  EXPECT_FALSE(writeMovieData(workedExampleCredits(), root, &problem));
  EXPECT_EQ("cannot replace " + root + "/big-endian/moviedata: Is a directory", problem);
  for (size_t i = 0; i < kept.size(); i++) {
    EXPECT_EQ(oldBytes[i], readBytes(root + "/" + kept[i])) << kept[i];
  }
  for (const char *folder : {"/little-endian", "/big-endian"}) {
    EXPECT_EQ((std::vector<std::string>{"actordata", "moviedata"}), folderEntries(root + folder));
  }
}

TEST(MovieDataWriterTest, ReplacesTheDataWhenItsNoteCannotBeWritten) {
  TemporaryFolder temporary;
  std::string root = temporary.path();
  std::string problem, noteProblem = "left from before";
  ASSERT_TRUE(writeMovieData(MovieCredits(), root, &problem));
  ASSERT_EQ(0, system(("rm " + root + "/little-endian/.lists-agree && mkdir " + root +
                       "/little-endian/.lists-agree")
                          .c_str()));

  ASSERT_TRUE(writeMovieData(workedExampleCredits(), root, &problem, &noteProblem)) << problem;
  EXPECT_EQ("cannot write " + root + "/little-endian/.lists-agree: Is a directory", noteProblem);
  EXPECT_EQ(kLittleEndianActors, readBytes(root + "/little-endian/actordata"));
  EXPECT_EQ(kBigEndianMovies, readBytes(root + "/big-endian/moviedata"));

  ASSERT_EQ(0, system(("rmdir " + root + "/little-endian/.lists-agree").c_str()));
  ASSERT_TRUE(writeMovieData(workedExampleCredits(), root, &problem, &noteProblem)) << problem;
  EXPECT_EQ("", noteProblem);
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
