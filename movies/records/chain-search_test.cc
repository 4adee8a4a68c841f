#include "movies/records/chain-search.h"

#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/records/movie-data.h"
#include "movies/testing/test-data-files.h"

namespace {

// Two performers linked by two chains of two links, one through each of their
// films: from Ada the first chain found goes through Xu, from Bo through Yan.
// `extraFilmsOfAda` gives Ada films of her own, with nobody else in them.
void writeDiamond(const std::string &root, int extraFilmsOfAda) {
  const struct {
    const char *name;
    const char *title;
    int year;
  } credits[] = {
      {"Ada Source", "A1 Harbour", 1990}, {"Xu Middle", "A1 Harbour", 1990},
      {"Ada Source", "A2 Lantern", 1991}, {"Yan Middle", "A2 Lantern", 1991},
      {"Bo Target", "B1 Kelp", 1992},     {"Yan Middle", "B1 Kelp", 1992},
      {"Bo Target", "B2 Tide", 1993},     {"Xu Middle", "B2 Tide", 1993},
  };
  MovieCredits movieCredits;
  std::string problem;
  for (const auto &credit : credits) {
    ASSERT_TRUE(movieCredits.addCredit(credit.name, credit.title, credit.year, &problem))
        << problem;
  }
  for (int i = 0; i < extraFilmsOfAda; i++) {
    ASSERT_TRUE(
        movieCredits.addCredit("Ada Source", "Solo " + std::to_string(i), 2000 + i, &problem))
        << problem;
  }
  ASSERT_TRUE(writeMovieData(movieCredits, root, &problem)) << problem;
}

std::string printedChain(const std::string &root, const std::string &source,
                         const std::string &dest) {
  MovieData data(root + "/" + byteOrderFolder(kDataByteOrder));
  std::string problem;
  EXPECT_TRUE(data.usable(&problem)) << problem;
  std::ostringstream out;
  printShortestChain(data.records(), source, dest, out);
  return out.str();
}

// The search starts from the performer with fewer films, from the one entered
// first on equal counts; the printed chain always starts with the one entered
// first.
TEST(ChainSearchTest, StartsFromTheSideWithFewerFilmsAndFromTheSourceOnEqualCounts) {
  const std::string viaXu =
      "\n\tAda Source was in \"A1 Harbour\" (1990) with Xu Middle.\n"
      "\tXu Middle was in \"B2 Tide\" (1993) with Bo Target.\n\n";
  const std::string viaYan =
      "\n\tAda Source was in \"A2 Lantern\" (1991) with Yan Middle.\n"
      "\tYan Middle was in \"B1 Kelp\" (1992) with Bo Target.\n\n";
  const std::string fromBoViaYan =
      "\n\tBo Target was in \"B1 Kelp\" (1992) with Yan Middle.\n"
      "\tYan Middle was in \"A2 Lantern\" (1991) with Ada Source.\n\n";
  struct Case {
    const char *name;
    int extraFilmsOfAda;
    const char *source;
    const char *dest;
    const std::string &expected;
  } cases[] = {
      {"equal counts, from Ada", 0, "Ada Source", "Bo Target", viaXu},
      {"equal counts, from Bo", 0, "Bo Target", "Ada Source", fromBoViaYan},
      {"Ada has more films: from Bo, reversed", 1, "Ada Source", "Bo Target", viaYan},
      {"Ada has more films, entered second", 1, "Bo Target", "Ada Source", fromBoViaYan},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    writeDiamond(folder.path(), c.extraFilmsOfAda);
    EXPECT_EQ(printedChain(folder.path(), c.source, c.dest), c.expected);
  }
}

}  // namespace
