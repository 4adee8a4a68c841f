/*
 * Tests readGrammar on text held in memory. A helper reads a string through an istringstream
 * without notes and gathers the result, the grammar and the unfinished definition. A second helper
 * turns a nonterminal's single production into plain strings. The cases cover commentary alone,
 * several definitions with commentary between them, a later definition replacing an earlier one,
 * and streams that end inside a definition.
 */
#include "grammar/grammar.h"

#include <sstream>

#include "gtest/gtest.h"

namespace {

using Items = std::vector<std::string>;

struct ReadResult {
  bool finished;
  Grammar grammar;
  Definition unfinished;
};

// No ReadingNotes are passed, so readGrammar skips commentary with ignore up to the next "{"
// rather than reading it one character at a time.
ReadResult read(const std::string &text) {
  std::istringstream in(text);
  ReadResult result;
  result.finished = readGrammar(in, result.grammar, result.unfinished);
  return result;
}

// Expects exactly one production. When there is none it returns an empty list, so the caller's
// comparison fails rather than indexing an empty vector.
Items onlyProductionOf(const Grammar &grammar, const std::string &nonterminal) {
  const std::vector<Production> &productions = grammar.at(nonterminal).getPossibleExpansions();
  EXPECT_EQ(productions.size(), 1u) << nonterminal;
  return productions.empty() ? Items() : Items(productions[0].begin(), productions[0].end());
}

TEST(ReadGrammarTest, TextOutsideBracesIsCommentary) {
  // The second text holds a "}" and a ";" outside every brace, and both are passed over as
  // commentary.
  for (const char *text : {"", "just some notes\n; about } nothing\n"}) {
    ReadResult result = read(text);
    EXPECT_TRUE(result.finished) << text;
    EXPECT_TRUE(result.grammar.empty()) << text;
  }
}

TEST(ReadGrammarTest, ReadsEveryDefinitionBetweenCommentary) {
  ReadResult result = read(
      "A grammar of two rules.\n{\n<start>\n<who> waved ;\n}\nnotes between\n"
      "{\n<who>\nMirela ;\n}\n trailing notes { <noted> starts one too\nx ;\n}");
  EXPECT_TRUE(result.finished);
  ASSERT_EQ(result.grammar.size(), 3u);
  EXPECT_EQ(onlyProductionOf(result.grammar, "<start>"), (Items{"<who>", "waved"}));
  EXPECT_EQ(onlyProductionOf(result.grammar, "<who>"), Items{"Mirela"});
  EXPECT_EQ(onlyProductionOf(result.grammar, "<noted>"), Items{"x"});
  EXPECT_EQ(result.grammar.at("<who>").getNonterminal(), "<who>");
}

TEST(ReadGrammarTest, ALaterDefinitionReplacesAnEarlierOne) {
  ReadResult result = read("{\n<start>\nfirst ;\nalso first ;\n}\n{\n<start>\nsecond ;\n}\n");
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(onlyProductionOf(result.grammar, "<start>"), Items{"second"});
}

TEST(ReadGrammarTest, StopsAtAnUnfinishedDefinitionAndNamesIt) {
  struct Case {
    const char *text;
    const char *unfinished;
  } cases[] = {
      {"{\n<start>\n<tail> ;\n}\n{\n<tail>\nwag ;\n", "<tail>"},
      {"{\n<start>\nno semicolon\n}\n", "<start>"},
      {"notes {", ""},
  };
  // The third case ends right after its "{", so not even the name was read and the unfinished
  // definition's nonterminal is empty.
  for (const Case &c : cases) {
    ReadResult result = read(c.text);
    EXPECT_FALSE(result.finished) << c.text;
    EXPECT_EQ(result.unfinished.getNonterminal(), c.unfinished) << c.text;
  }
}

}  // namespace
