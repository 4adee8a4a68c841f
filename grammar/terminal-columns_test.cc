/*
 * Checks terminalColumns with one case per rule: ASCII bytes, narrow and wide letters, full-width
 * and half-width forms, combining and enclosing marks, a character beyond the first plane, and
 * bytes that are not UTF-8.
 */
#include "grammar/terminal-columns.h"

#include "gtest/gtest.h"

namespace {

TEST(TerminalColumnsTest, CountsWhatATerminalShows) {
  struct Case {
    const char *why;
    std::string text;
    size_t columns;
  } cases[] = {
      {"ASCII, a byte a column", "barked,", 7},
      {"nothing", "", 0},
      {"Cyrillic, two bytes a letter", "\xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe", 5},  // слово
      {"Greek", "\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82", 5},             // λόγος
      {"CJK ideographs, wide", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},  // 日本語
      {"a full-width letter and comma", "\xef\xbc\xa1\xef\xbc\x8c", 4},     // Ａ，
      {"a half-width katakana, narrow", "\xef\xbd\xb1", 1},                 // ｱ
      {"a combining acute accent takes none", "cafe\xcc\x81", 4},
      {"an enclosing circle takes none", "1\xe2\x83\x9d", 1},
      {"a character beyond the first plane, wide", "\xf0\x9f\x98\x80", 2},  // U+1F600
      {"a lone continuation byte and a cut sequence",
       "a\x80"
       "b\xe6\x97",
       4},
  };
  // The last case counts "a", the lone byte, "b" and the cut sequence as one column each, giving
  // 4.
  for (const Case &c : cases) EXPECT_EQ(terminalColumns(c.text), c.columns) << c.why;
}

}  // namespace
