/*
 * Tests the film order, the data-folder choice and command-line parsing against a build root fixed
 * at "/data/root/". The tests set and unset OSTYPE and CAST_DATA in the process environment, and
 * each case sets its own values first, so the cases do not depend on one another. Real folders
 * made in a TemporaryFolder let determinePathToData look at what a named path holds on disk.
 */
#include "movies/imdb-utils.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "movies/testing/test-data-files.h"

// The data root that a program built for these tests would be configured with.
const char kMovieDataRoot[] = "/data/root/";
// Because this is empty, movieDataRoot never reads the program's own path and returns
// kMovieDataRoot as it is.
const char kMovieDataRootBesideProgram[] = "";

TEST(FilmTest, EqualOnlyWhenTitleAndYearAreEqual) {
  EXPECT_TRUE((film{"Dusk", "1999"} == film{"Dusk", "1999"}));
  EXPECT_FALSE((film{"Dusk", "1999"} == film{"Dusk", "2000"}));
  // The comparison is byte for byte, so a title that differs only in case is a different film.
  EXPECT_FALSE((film{"Dusk", "1999"} == film{"dusk", "1999"}));
}

TEST(FilmTest, OrdersByTitleThenYearAsUnsignedBytes) {
  struct Case {
    film before, after;
  } cases[] = {
      {{"Dusk", "2000"}, {"Dust", "1900"}},                // title decides before year
      {{"Dusk", "1899"}, {"Dusk", "1900"}},                // equal titles: year
      {{"Dus", "2027"}, {"Dusk", "1772"}},                 // a proper prefix first
      {{"Zebra", "1999"}, {"apple", "1999"}},              // upper case before lower case
      {{"zebra", "1999"}, {"\xc3\xa9t\xc3\xa9", "1999"}},  // bytes above 127 last
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(c.before < c.after) << c.before.title << " " << c.before.year;
    EXPECT_FALSE(c.after < c.before) << c.after.title << " " << c.after.year;
  }
  // A film is never less than an equal one, as std::sort and std::set require.
  EXPECT_FALSE((film{"Dusk", "1999"} < film{"Dusk", "1999"}));
}

TEST(DeterminePathToDataTest, PicksTheBuildsFolderNamedByOstypeIgnoringCase) {
  struct Case {
    const char *ostype, *folder;
  } cases[] = {
      {"linux", "/data/root/little-endian/"}, {"LINUX", "/data/root/little-endian/"},
      {"LiNuX", "/data/root/little-endian/"}, {"solaris", "/data/root/big-endian/"},
      {"Solaris", "/data/root/big-endian/"},
  };
  for (const Case &c : cases) {
    setenv("OSTYPE", c.ostype, 1);
    std::string directory, problem;
    EXPECT_TRUE(determinePathToData("", RootOrder::kFromOstype, &directory, &problem));
    EXPECT_EQ(c.folder, directory) << c.ostype;
  }
}

TEST(DeterminePathToDataTest, BailsOnAnyOtherSystemOrNoneWhenOstypeMustChoose) {
  TemporaryFolder temporary;
  // With a little-endian folder inside it, the temporary folder is taken as a data root rather
  // than a folder of data files, so OSTYPE must choose and the call fails.
  ASSERT_EQ(0, mkdir((temporary.path() + "/little-endian").c_str(), 0700));
  for (const char *ostype :
       {"darwin", "linux-gnu", "", " linux", static_cast<const char *>(nullptr)}) {
    if (ostype != nullptr) setenv("OSTYPE", ostype, 1);
    if (ostype == nullptr) unsetenv("OSTYPE");
    for (const std::string &named : {std::string(), temporary.path()}) {
      std::string directory, problem;
      EXPECT_FALSE(determinePathToData(named, RootOrder::kFromOstype, &directory, &problem));
      EXPECT_EQ("Unsupported OS... bailing", problem);
    }
  }
}

// A named data root is read through the folder OSTYPE picks (or big-endian for
// the Solaris build of castchain); a named folder of data files as it is,
// whatever OSTYPE says.
TEST(DeterminePathToDataTest, ReadsANamedRootByOrderAndANamedFolderAsItIs) {
  TemporaryFolder temporary;
  const std::string root = temporary.path() + "/db";
  // Only little-endian holds a data file, actordata. The cases show that a root is read through
  // its byte-order folder, and that a folder given directly is read as it is, even when it does
  // not exist, with trailing slashes removed.
  ASSERT_EQ(0, system(("mkdir -p " + root + "/little-endian " + root + "/big-endian && touch " +
                       root + "/little-endian/actordata")
                          .c_str()));
  struct Case {
    const char *ostype;
    std::string named;
    RootOrder rootOrder;
    std::string directory;
  } cases[] = {
      {"linux", root, RootOrder::kFromOstype, root + "/little-endian"},
      {"SOLARIS", root + "//", RootOrder::kFromOstype, root + "/big-endian"},
      {nullptr, root + "/", RootOrder::kBigEndian, root + "/big-endian"},
      {"linux", root, RootOrder::kBigEndian, root + "/big-endian"},
      {nullptr, root + "/little-endian/", RootOrder::kFromOstype, root + "/little-endian"},
      {"darwin", root + "/little-endian", RootOrder::kBigEndian, root + "/little-endian"},
      {nullptr, root + "/nowhere/", RootOrder::kFromOstype, root + "/nowhere"},
  };
  for (const Case &c : cases) {
    if (c.ostype != nullptr) setenv("OSTYPE", c.ostype, 1);
    if (c.ostype == nullptr) unsetenv("OSTYPE");
    std::string directory, problem;
    EXPECT_TRUE(determinePathToData(c.named, c.rootOrder, &directory, &problem)) << c.named;
    EXPECT_EQ(c.directory, directory) << c.named;
  }
  // With OSTYPE unset, kBigEndian still succeeds because it never reads OSTYPE, and the build root
  // gets "big-endian" without a trailing slash.
  unsetenv("OSTYPE");
  std::string directory, problem;
  EXPECT_TRUE(determinePathToData("", RootOrder::kBigEndian, &directory, &problem));
  EXPECT_EQ("/data/root/big-endian", directory);
}

TEST(CommandLineTest, AnswersHelpVersionAndMistakesAndNamesTheDataFolder) {
  const std::string usage =
      "usage: castlist [--data <folder>]\n       castlist --help | --version\n";
  struct Case {
    std::vector<std::string> arguments;
    const char *castData;
    bool ends;
    CommandLineAnswer answer;
    std::string named;
  } cases[] = {
      {{}, nullptr, false, {}, ""},
      {{"ignored", "words"}, nullptr, false, {}, ""},
      {{}, "env/db", false, {}, "env/db"},
      {{"--data", "opt/db"}, "env/db", false, {}, "opt/db"},
      {{"--data=opt/db"}, nullptr, false, {}, "opt/db"},
      {{"--data", "a", "--data", "b"}, nullptr, false, {}, "b"},
      {{"--", "--bogus"}, "", false, {}, ""},
      {{"--help"}, nullptr, true, {true, usage, 0}, ""},
      {{"--data", "x", "--version"}, nullptr, true, {true, "castlist 9.8.7\n", 0}, ""},
      {{"--bogus", "--help"},
       nullptr,
       true,
       {false, "castlist: unknown option \"--bogus\"\n" + usage, 2},
       ""},
      {{"-x"}, nullptr, true, {false, "castlist: unknown option \"-x\"\n" + usage, 2}, ""},
      {{"--data"},
       nullptr,
       true,
       {false, "castlist: option \"--data\" needs a folder\n" + usage, 2},
       ""},
      {{"--data="},
       nullptr,
       true,
       {false, "castlist: option \"--data\" needs a folder\n" + usage, 2},
       ""},
  };
  for (const Case &c : cases) {
    if (c.castData != nullptr) setenv("CAST_DATA", c.castData, 1);
    if (c.castData == nullptr) unsetenv("CAST_DATA");
    std::vector<std::string> words = {"castlist"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char *> argv;
    // &word[0] gives the writable char pointers that argv needs; `words` must outlive `argv`.
    for (std::string &word : words) argv.push_back(&word[0]);
    // A non-empty starting value shows that `named` is overwritten or cleared, not left as it was.
    std::string named = "stale";
    CommandLineAnswer answer{};
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(c.ends, commandLineEndsRun(static_cast<int>(argv.size()), argv.data(), "castlist",
                                         "9.8.7", &named, &answer))
        << shown;
    // `named` is checked only when the run goes on, since only then does the result promise a
    // value in it.
    if (c.ends) {
      EXPECT_EQ(c.answer.toStandardOutput, answer.toStandardOutput) << shown;
      EXPECT_EQ(c.answer.text, answer.text) << shown;
      EXPECT_EQ(c.answer.status, answer.status) << shown;
    } else {
      EXPECT_EQ(c.named, named) << shown;
    }
  }
  // Unset so that later tests do not read a CAST_DATA left from these cases.
  unsetenv("CAST_DATA");
}
