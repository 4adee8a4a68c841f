/*
 * Tests the chain of performers: its length and last performer, undoing, reversing and printing,
 * and that copies share nothing.
 */
#include "movies/path.h"

#include <sstream>

#include "gtest/gtest.h"

namespace {

const film kFirst{"First Light", "1990"};
const film kSecond{"Second Wind", "2001"};
// Years are strings and are printed as they stand, between the parentheses.
const film kThird{"Third Rail", "1850"};

std::string printed(const path &p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

TEST(PathTest, NewChainHasLengthZeroAndEndsAtItsStart) {
  path p("Ann Lo");
  EXPECT_EQ(0, p.getLength());
  EXPECT_EQ("Ann Lo", p.getLastPlayer());
}

TEST(PathTest, UndoConnectionShortensByOneAndDoesNothingOnAnEmptyChain) {
  path p("Ann Lo");
  p.undoConnection();
  EXPECT_EQ(0, p.getLength());
  p.addConnection(kFirst, "Ben Mo");
  p.addConnection(kSecond, "Cai No");
  EXPECT_EQ("Cai No", p.getLastPlayer());
  p.undoConnection();
  EXPECT_EQ(1, p.getLength());
  EXPECT_EQ("Ben Mo", p.getLastPlayer());
}

TEST(PathTest, ReverseLeadsBackThroughTheSameFilms) {
  path empty("Ann Lo");
  empty.reverse();
  EXPECT_EQ(0, empty.getLength());
  EXPECT_EQ("[Empty path]\n", printed(empty));

  path one("Ann Lo");
  one.addConnection(kFirst, "Ben Mo");
  one.reverse();
  // Reversing one connection swaps its two performers around the same film.
  EXPECT_EQ("\tBen Mo was in \"First Light\" (1990) with Ann Lo.\n", printed(one));

  path three("S");
  three.addConnection(kFirst, "p1");
  three.addConnection(kSecond, "p2");
  three.addConnection(kThird, "p3");
  // A copy is kept so that reversing twice can be shown to restore the printed original.
  path original = three;
  three.reverse();
  EXPECT_EQ(
      "\tp3 was in \"Third Rail\" (1850) with p2.\n"
      "\tp2 was in \"Second Wind\" (2001) with p1.\n"
      "\tp1 was in \"First Light\" (1990) with S.\n",
      printed(three));
  three.reverse();
  EXPECT_EQ(printed(original), printed(three));
}

TEST(PathTest, PrintsOneLinePerConnectionStartingWhereTheLastEnded) {
  path p("Ann Lo");
  p.addConnection(kFirst, "Ben Mo");
  p.addConnection(kSecond, "Cai No");
  EXPECT_EQ(
      "\tAnn Lo was in \"First Light\" (1990) with Ben Mo.\n"
      "\tBen Mo was in \"Second Wind\" (2001) with Cai No.\n",
      printed(p));
}

TEST(PathTest, CopiesAreIndependent) {
  path p("Ann Lo");
  p.addConnection(kFirst, "Ben Mo");
  // The copy has its own links, so appending to it leaves the original at length 1.
  path copy = p;
  copy.addConnection(kSecond, "Cai No");
  EXPECT_EQ(1, p.getLength());
  EXPECT_EQ(2, copy.getLength());
}

}  // namespace
