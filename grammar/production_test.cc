/*
 * Tests Production's stream reader and its copying constructor. Each reading case feeds a string
 * stream to the reader, then compares the items kept with what the stream still holds, which shows
 * where reading stopped. Together the cases show that ";" ends a production only as a word of its
 * own, and that the rest of its line is consumed.
 */
#include "grammar/production.h"

#include <iterator>
#include <sstream>

#include "gtest/gtest.h"

namespace {

std::vector<std::string> itemsOf(const Production &production) {
  return std::vector<std::string>(production.begin(), production.end());
}

// Everything the stream still holds. Comparing it shows whether the reader consumed the remainder
// of the ";" line and no more.
std::string restOf(std::istream &in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProductionTest, ReadsItemsUpToTheSemicolonWordAndDropsTheRestOfItsLine) {
  struct Case {
    const char *text;
    std::vector<std::string> items;
    const char *rest;
  } cases[] = {
      {"the <noun> barked ;\nnext ;\n", {"the", "<noun>", "barked"}, "next ;\n"},
      {"the\n  <noun>\nbarked ;\nnext", {"the", "<noun>", "barked"}, "next"},
      {"way; ;\nnext", {"way;"}, "next"},
      {";\nnext", {}, "next"},
      {"  wet ;  } later words ; \n}", {"wet"}, "}"},
      {"a ,b ; ;\n", {"a", ",b"}, ""},
  };
  // In "way; ;" the first semicolon is part of a word. In the fifth case everything after the ";"
  // on that line is dropped, braces and a second ";" included. The next line stays unread.
  for (const Case &c : cases) {
    std::istringstream in(c.text);
    Production production(in);
    EXPECT_EQ(itemsOf(production), c.items) << c.text;
    EXPECT_EQ(restOf(in), c.rest) << c.text;
    EXPECT_TRUE(production.isComplete()) << c.text;
  }
}

TEST(ProductionTest, StopsAtTheEndOfTheStreamWithoutASemicolon) {
  std::istringstream in("unfinished words");
  Production production(in);
  EXPECT_EQ(itemsOf(production), (std::vector<std::string>{"unfinished", "words"}));
  // The stream is left at its end, and the items read before it are kept.
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(production.isComplete());
}

TEST(ProductionTest, CopiesASequence) {
  std::vector<std::string> phrases = {"<start>"};
  Production production(phrases);
  phrases[0] = "changed";
  EXPECT_EQ(itemsOf(production), std::vector<std::string>{"<start>"});
}

}  // namespace
