/*
 * Tests the Definition reader on small texts set out in tables. Each case checks isComplete and
 * the productions as word lists. For finished definitions it also checks what the stream still
 * holds after the closing brace. A last test draws many times from four alternatives and checks
 * how often each comes up.
 */
#include "grammar/definition.h"

#include <iterator>
#include <map>
#include <sstream>

#include "grammar/random.h"
#include "gtest/gtest.h"

namespace {

using Items = std::vector<std::string>;

// Copies each production's items into string vectors, so that whole definitions compare and print
// with EXPECT_EQ.
std::vector<Items> productionsOf(const Definition &definition) {
  std::vector<Items> productions;
  for (const Production &production : definition.getPossibleExpansions()) {
    productions.emplace_back(production.begin(), production.end());
  }
  return productions;
}

TEST(DefinitionTest, OnlyABraceStartingALineEndsTheDefinition) {
  struct Case {
    const char *why;
    const char *text;
    std::vector<Items> productions;
    const char *rest;
  } cases[] = {
      {"text after the name is ignored",
       "notes {\n<start> ignored words\nthe dog ;\na cat ;\n}\nrest",
       {{"the", "dog"}, {"a", "cat"}},
       "\nrest"},
      {"the name may share the brace's line", "{ <start>\nx ;\n}", {{"x"}}, ""},
      {"an indented brace swallows text up to the next ;",
       "{\n<s>\nx ;\n }\nsome notes ; dropped\ny ;\n}\n",
       {{"x"}, {"}", "some", "notes"}, {"y"}},
       "\n"},
      {"a brace after an empty line is an item too",
       "{\n<s>\nx ;\n\n}\ny ;\n}\n",
       {{"x"}, {"}", "y"}},
       "\n"},
      {"a brace after ; on its line is discarded", "{\n<s>\nx ; }\ny ;\n}\n", {{"x"}, {"y"}}, "\n"},
      {"a lone ; is an empty production", "{\n<s>\n;\n}", {{}}, ""},
      {"no productions at all", "{\n<s>\n}\n", {}, "\n"},
  };
  for (const Case &c : cases) {
    std::istringstream in(c.text);
    Definition definition(in);
    EXPECT_TRUE(definition.isComplete()) << c.why;
    EXPECT_EQ(productionsOf(definition), c.productions) << c.why;
    // Reads what the stream still holds, so a rest of "\nrest" shows the reader stopped just after
    // the '}' and left its line feed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              c.rest)
        << c.why;
  }
}

TEST(DefinitionTest, AStreamEndingInsideTheDefinitionLeavesItUnfinished) {
  struct Case {
    const char *text;
    const char *nonterminal;
  } cases[] = {
      {"{\n<s>\nx ;\n", "<s>"},      // no closing brace
      {"{\n<s>\nx ;", "<s>"},        // ends right after the ;
      {"{\n<s>\nx y\n", "<s>"},      // inside a production
      {"{\n<s>\nx ;\n }\n", "<s>"},  // the indented brace opens a production
      {"{\n<s>", "<s>"},
      {"{", ""},
  };
  for (const Case &c : cases) {
    std::istringstream in(c.text);
    Definition definition(in);
    EXPECT_FALSE(definition.isComplete()) << c.text;
    // The nonterminal is still read when the stream ends inside the block, and it stays empty when
    // the stream ends right after "{".
    EXPECT_EQ(definition.getNonterminal(), c.nonterminal) << c.text;
  }
}

TEST(DefinitionTest, ChoosesEveryAlternativeAboutEquallyOften) {
  std::istringstream in("{\n<s>\na ;\nb ;\nc ;\nd ;\n}\n");
  Definition definition(in);
  RandomGenerator::forThisRun();
  RandomGenerator fixedSeed(2024);
  const int kDraws = 40000;
  std::map<const Production *, int> counts;
  // Counts are keyed by the address of the chosen Production, so each alternative is counted
  // separately.
  for (int i = 0; i < kDraws; i++) counts[&definition.getRandomProduction()]++;
  ASSERT_EQ(counts.size(), 4u);
  for (const Production &production : definition.getPossibleExpansions()) {
    // With 40000 draws over four alternatives, each expects 10000 and may miss by up to 500, which
    // is 5 percent.
    EXPECT_NEAR(counts[&production], kDraws / 4, kDraws / 4 / 20) << *production.begin();
  }
}

}  // namespace
