#include "support/text-fold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

namespace {

TEST(TextFolderTest, FoldsCaseAccentsAndLatinLetters) {
  TextFolder folder;
  std::string err;
  const std::pair<std::string, std::string> cases[] = {
      {"Evander QUILFORD", "evander quilford"},
      {"Ren\xc3\xa9"
       "e",
       "renee"},  // é precomposed
      {"Rene\xcc\x81"
       "e",
       "renee"},                      // e and a combining acute
      {"\xc3\x98ystein", "oystein"},  // Ø has no decomposition
      {"Stra\xc3\x9f"
       "e",
       "strasse"},  // ß
      {"\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"},
      {"caf\xff", "caf\xff"},  // not UTF-8: kept
      // Hangul lead and vowel jamo, alone and after an accent that blocks
      // nothing once marks are gone: the syllable they compose.
      {"\xe1\x84\x80\xe1\x85\xa1", "\xea\xb0\x80"},
      {"\xe1\x84\x80\xcc\x81\xe1\x85\xa1", "\xea\xb0\x80"},
  };
  std::string folded;
  for (const auto &[text, expected] : cases) {
    ASSERT_TRUE(folder.fold(text, &folded, &err)) << err;
    EXPECT_EQ(expected, folded) << text;
  }
}

// The per-character shortcut against folding each whole text at once, over
// mixed scripts, combining marks and Hangul jamo that compose only together.
TEST(TextFolderTest, AgreesWithFoldingWholeTexts) {
  TextFolder folder;
  std::string err;
  const char *pieces[] = {"a", "Z", " ", "-", "\xc3\xa9", "\xc3\x89", "\xc3\x98", "\xc3\x9f",
                          "\xcc\x81", "\xc5\x81", "\xce\xa3", "\xd0\x96", "\xef\xac\x81", "(II)",
                          // Hangul lead, vowel and trail jamo, a syllable, a marked Cyrillic letter
                          // (short i as и and a breve), a cedilla, Devanagari with a sign, Greek
                          // with a tonos, and a dot below.
                          "\xe1\x84\x80", "\xe1\x85\xa1", "\xe1\x86\xa8", "\xea\xb0\x80",
                          "\xd0\xb8", "\xcc\x86", "\xcc\xa7", "\xe0\xa4\x95", "\xe0\xa4\xbf",
                          "\xce\xb1", "\xcd\x84", "\xcc\xa3"};
  std::mt19937 random(16);
  std::string folded, foldedWhole;
  for (int i = 0; i < 20000; i++) {
    std::string text;
    for (int n = random() % 8; n > 0; n--) text += pieces[random() % std::size(pieces)];
    ASSERT_TRUE(folder.fold(text, &folded, &err)) << err;
    ASSERT_TRUE(folder.foldWhole(text, &foldedWhole, &err)) << err;
    EXPECT_EQ(foldedWhole, folded) << text;
  }
}

}  // namespace
