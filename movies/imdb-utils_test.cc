#include "movies/imdb-utils.h"

#include <stdlib.h>

#include "gtest/gtest.h"

// The data root that a program built for these tests would be configured with.
const char kMovieDataRoot[] = "/data/root/";
const char kMovieDataRootBesideProgram[] = "";

TEST(FilmTest, EqualOnlyWhenTitleAndYearAreEqual) {
  EXPECT_TRUE((film{"Dusk", "1999"} == film{"Dusk", "1999"}));
  EXPECT_FALSE((film{"Dusk", "1999"} == film{"Dusk", "2000"}));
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
  EXPECT_FALSE((film{"Dusk", "1999"} < film{"Dusk", "1999"}));
}

TEST(DeterminePathToDataTest, PicksTheFolderNamedByOstypeIgnoringCase) {
  struct Case {
    const char *ostype, *folder;
  } cases[] = {
      {"linux", "/data/root/little-endian/"}, {"LINUX", "/data/root/little-endian/"},
      {"LiNuX", "/data/root/little-endian/"}, {"solaris", "/data/root/big-endian/"},
      {"Solaris", "/data/root/big-endian/"},
  };
  for (const Case &c : cases) {
    setenv("OSTYPE", c.ostype, 1);
    EXPECT_EQ(c.folder, determinePathToData()) << c.ostype;
  }
}

TEST(DeterminePathToDataDeathTest, BailsOnAnyOtherSystemOrNone) {
  for (const char *ostype : {"darwin", "linux-gnu", "", " linux"}) {
    setenv("OSTYPE", ostype, 1);
    EXPECT_EXIT(determinePathToData(), testing::ExitedWithCode(1),
                "^Unsupported OS\\.\\.\\. bailing\n$")
        << ostype;
  }
  unsetenv("OSTYPE");
  EXPECT_EXIT(determinePathToData(), testing::ExitedWithCode(1),
              "^Unsupported OS\\.\\.\\. bailing\n$");
}
