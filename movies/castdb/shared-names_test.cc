#include "movies/castdb/shared-names.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedNamesTest, WritesRomanNumerals) {
  struct Case {
    unsigned number;
    const char *numeral;
  } cases[] = {{1, "I"},    {2, "II"},         {3, "III"},          {4, "IV"},
               {9, "IX"},   {14, "XIV"},       {40, "XL"},          {90, "XC"},
               {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"}};
  for (const Case &c : cases) EXPECT_EQ(c.numeral, romanNumeral(c.number)) << c.number;
}

TEST(SharedNamesTest, NumbersSharedNamesInTheOrderGiven) {
  typedef std::vector<std::string> Names;
  struct Case {
    std::vector<NamedEntry> entries;
    Names names;
  } cases[] = {
      {{{"Ann", 0}, {"Bo", 0}, {"Ann", 0}, {"Ann", 0}}, {"Ann", "Bo", "Ann (II)", "Ann (III)"}},
      // Only the same name in the same group clashes.
      {{{"Tide", 2001}, {"Tide", 2002}, {"Tide", 2001}}, {"Tide", "Tide", "Tide (II)"}},
      // A numbered name that is another entry's own name is passed over, wherever
      // that entry comes.
      {{{"Ann", 0}, {"Ann", 0}, {"Ann (II)", 0}}, {"Ann", "Ann (III)", "Ann (II)"}},
      {{{"Ann (II)", 0}, {"Ann", 0}, {"Ann", 0}, {"Ann (II)", 0}},
       {"Ann (II)", "Ann", "Ann (III)", "Ann (II) (II)"}},
      {{}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(c.names, distinguishSharedNames(c.entries));
}

}  // namespace
