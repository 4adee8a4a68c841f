/*
 * Tests readCreditList on files written to a temporary folder: which lines become performers and
 * credits, the message for each kind of bad line, and how many bad lines are listed before the
 * rest are only counted. readList writes the text byte for byte and shortens the folder's path to
 * list.tsv in each problem, so the expected messages do not depend on where the folder is.
 */
#include "movies/castdb/credit-list.h"

#include <fstream>

#include "gtest/gtest.h"
#include "movies/testing/test-data-files.h"

namespace {

// Reads `text` as the list list.tsv, from a folder of its own; `problems` joined
// by line breaks.
bool readList(const std::string &text, MovieCredits *credits, std::string *problems) {
  TemporaryFolder folder;
  std::string path = folder.path() + "/list.tsv";
  // Binary mode writes the text as given, so a carriage return or a NUL byte in a case reaches the
  // reader unchanged.
  std::ofstream(path, std::ios::binary) << text;
  std::vector<std::string> lines;
  bool read = readCreditList(path, credits, &lines);
  problems->clear();
  for (const std::string &line : lines) {
    std::string shown = line;
    // Only a problem that opens with the path is shortened; a line such as "and 3 more bad lines"
    // keeps its text.
    if (shown.compare(0, path.size(), path) == 0) shown.replace(0, path.size(), "list.tsv");
    *problems += (problems->empty() ? "" : "\n") + shown;
  }
  return read;
}

TEST(CreditListTest, ReadsCreditsAndPerformersSkippingBlankAndCommentLines) {
  // Performers are numbered as first met: Mo Tan 0, Nobody Yet 1, Ned 2, Al Vee 3, so Zinc's cast
  // is {0, 3}. Only a leading # marks a comment, and the last line is read although no line break
  // ends it.
  std::string list(
      "# a comment\n"
      "Mo Tan\tZinc\t2001\n"
      "\n"
      "Nobody Yet\n"
      "Ned # not a comment\n"
      "Al Vee\tZinc\t2001");
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(readList(list, &credits, &problem)) << problem;
  ASSERT_EQ(4u, credits.performers().size());
  EXPECT_EQ("Nobody Yet", credits.performers()[1].name);
  EXPECT_EQ("Ned # not a comment", credits.performers()[2].name);
  ASSERT_EQ(1u, credits.films().size());
  EXPECT_EQ((std::vector<uint32_t>{0, 3}), credits.films()[0].cast);
}

TEST(CreditListTest, NamesABadLineAndWhatIsWrong) {
  // The long-name case is kLongestText + 1 bytes, one past the bound, and the last case is one
  // byte past kLongestCreditLine, 2 × 4194304 + 6 = 8388614. In the UTF-8 case the three fields
  // and two tabs fill bytes 1 to 16, so the stray byte is the 17th.
  struct Case {
    std::string line, problem;
  } cases[] = {
      {"Mo Tan\tZinc\t20x1", "list.tsv:3: the year \"20x1\" is not a number in 1772 to 2027"},
      {"Mo Tan\tZinc\t", "list.tsv:3: the year \"\" is not a number in 1772 to 2027"},
      {"Mo Tan\tZinc\t-1900", "list.tsv:3: the year \"-1900\" is not a number in 1772 to 2027"},
      {"Mo Tan\tZinc\t 2001", "list.tsv:3: the year \" 2001\" is not a number in 1772 to 2027"},
      {"Mo Tan\tZinc\t1771", "list.tsv:3: the year 1771 is not in 1772 to 2027"},
      {"Mo Tan\tZinc\t99999", "list.tsv:3: the year \"99999\" is not a number in 1772 to 2027"},
      {"Mo Tan\tZinc", "list.tsv:3: expected performer, title and year separated by single tabs"},
      {"Mo Tan\tZinc\t2001\tx",
       "list.tsv:3: expected performer, title and year separated by single tabs"},
      {"\tZinc\t2001", "list.tsv:3: the performer's name is empty"},
      {"Mo Tan\t\t2001", "list.tsv:3: the title is empty"},
      {std::string("Mo\0Tan", 6), "list.tsv:3: the performer's name holds a NUL byte"},
      {std::string("Mo Tan\tZi\0nc\t2001", 17), "list.tsv:3: the title holds a NUL byte"},
      {"Mo Tan\tZinc\t1999\r", "list.tsv:3: the line ends in a carriage return (CRLF file?)"},
      {"Mo Tan\r", "list.tsv:3: the line ends in a carriage return (CRLF file?)"},
      {"Mo Tan \tZinc\t2001",
       "list.tsv:3: the performer's name \"Mo Tan \" begins or ends with a blank"},
      {" Mo Tan", "list.tsv:3: the performer's name \" Mo Tan\" begins or ends with a blank"},
      {"Mo Tan\t Zinc\t2001", "list.tsv:3: the title \" Zinc\" begins or ends with a blank"},
      {"Mo Tan\tZinc\t2001\xe9",
       "list.tsv:3: the line is not UTF-8 from byte 17 on (convert a file "
       "in another encoding first, as iconv -t UTF-8 does)"},
      {"M" + std::string(kLongestText, 'o') + "\tZinc\t2001",
       "list.tsv:3: the performer's name is longer than 4194304 bytes"},
      {"Mo Tan\tZ" + std::string(kLongestText, 'i') + "\t2001",
       "list.tsv:3: the title is longer than 4194304 bytes"},
      {std::string(2 * kLongestText + 7, 'x'), "list.tsv:3: the line is longer than 8388614 bytes"},
  };
  for (const Case &c : cases) {
    MovieCredits credits;
    std::string problem;
    EXPECT_FALSE(
        readList("Al Vee\tZinc\t2001\n\n" + c.line + "\nLate\tLine\t2000\n", &credits, &problem))
        << c.line;
    EXPECT_EQ(c.problem, problem);
  }
}

// Bad lines are listed to the tenth, then counted; a list that a byte-order
// mark opens reads as one without.
TEST(CreditListTest, ListsTheFirstTenBadLinesThenCountsTheRest) {
  std::string list =
      "\xef\xbb\xbf"
      "Anna Berg\tDawn\t1999\n";
  // The years run 170 to 179, then 1710 to 1712, all below 1772: thirteen bad lines, numbered 2 to
  // 14 after the good first line.
  for (int i = 0; i < 13; i++) list += "Anna Berg\tDawn\t17" + std::to_string(i) + "\n";
  list += "Anna Berg\tDawn\t1999\n";
  MovieCredits credits;
  std::string problems;
  EXPECT_FALSE(readList(list, &credits, &problems));
  std::string expected;
  for (int i = 0; i < 10; i++) {
    expected += "list.tsv:" + std::to_string(i + 2) + ": the year 17" + std::to_string(i) +
                " is not in 1772 to 2027\n";
  }
  // Ten bad lines are listed and three counted, and the good line after them still leaves the
  // result false.
  EXPECT_EQ(expected + "and 3 more bad lines", problems);
  // Only the first line's performer exists, named without the byte-order mark, since a refused
  // credit adds no one.
  ASSERT_EQ(1u, credits.performers().size());
  EXPECT_EQ("Anna Berg", credits.performers()[0].name);

  MovieCredits one;
  // Cutting the text before the 1711 line leaves eleven bad lines, so one is counted and the word
  // is singular.
  EXPECT_FALSE(readList(list.substr(0, list.rfind("Anna Berg\tDawn\t1711")), &one, &problems));
  EXPECT_EQ("and 1 more bad line", problems.substr(problems.rfind('\n') + 1));
}

}  // namespace
