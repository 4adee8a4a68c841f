#include "movies/castdb/credit-list.h"

#include <sstream>

#include "gtest/gtest.h"

namespace {

TEST(CreditListTest, ReadsCreditsAndPerformersSkippingBlankAndCommentLines) {
  std::istringstream in(
      "# a comment\n"
      "Mo Tan\tZinc\t2001\n"
      "\n"
      "Nobody Yet\n"
      "Ned # not a comment\n"
      "Al Vee\tZinc\t2001");
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(readCreditList(in, "list.tsv", &credits, &problem)) << problem;
  ASSERT_EQ(4u, credits.performers().size());
  EXPECT_EQ("Nobody Yet", credits.performers()[1].name);
  EXPECT_EQ("Ned # not a comment", credits.performers()[2].name);
  ASSERT_EQ(1u, credits.films().size());
  EXPECT_EQ((std::vector<uint32_t>{0, 3}), credits.films()[0].cast);
}

TEST(CreditListTest, NamesTheFirstBadLineAndWhatIsWrong) {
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
  };
  for (const Case &c : cases) {
    std::istringstream in("Al Vee\tZinc\t2001\n\n" + c.line + "\nLate\tLine\t2000\n");
    MovieCredits credits;
    std::string problem;
    EXPECT_FALSE(readCreditList(in, "list.tsv", &credits, &problem)) << c.line;
    EXPECT_EQ(c.problem, problem);
  }
}

}  // namespace
