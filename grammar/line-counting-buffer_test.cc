/*
 * Tests LineCountingBuffer through the grammar reader. One test reads each text both plainly and
 * through the buffer and compares the two grammars as text. One checks the lines noted for
 * nonterminals and items, and one checks that a plain stream notes 0 everywhere. The last steps
 * through a short text to see how a newline counts when peeked, consumed and put back.
 */
#include "grammar/line-counting-buffer.h"

#include <sstream>

#include "grammar/grammar.h"
#include "gtest/gtest.h"

namespace {

using Items = std::vector<std::string>;

// The grammar as text, one line a production, to compare two readings whole.
std::string describe(const Grammar &grammar) {
  std::string text;
  for (const auto &[name, definition] : grammar) {
    // The definition's own nonterminal is printed beside its key, so a mismatch between the two
    // shows up.
    text += name + " = " + definition.getNonterminal() + "\n";
    for (const Production &production : definition.getPossibleExpansions()) {
      for (const std::string &item : production) text += " [" + item + "]";
      text += "\n";
    }
  }
  return text;
}

TEST(LineCountingBufferTest, TheReaderReadsTheSameGrammarThroughIt) {
  const char *texts[] = {
      "",
      "notes only ; }",
      "notes {\n<start> more\nthe <x>\n over\n lines ;\n; \n}\n{ <x>\nway; ; } gone\n }\n;\n}",
      "{\n\n\n<s>\nx ;\n\n}\ny ;\n}\nafter { <t>\r\nz ;\r\n}\r\n",
      "{\n<s>\nx ;\n}\n{\n<s>\nreplaced ;\n}",
      "{\n<s>\nx ;\n}\n{\n<t>\nunfinished",
      "{\n<s>\nx ;\n }\n",
      "{",
  };
  // The texts hold stray braces and semicolons, carriage returns, a replaced definition, an
  // unfinished one and a lone "{", so any difference the one-character get area makes would show.
  for (const char *text : texts) {
    std::istringstream plain(text);
    Grammar plainGrammar;
    Definition plainUnfinished;
    bool plainFinished = readGrammar(plain, plainGrammar, plainUnfinished);

    std::istringstream source(text);
    LineCountingBuffer lineCounter(source.rdbuf());
    std::istream counted(&lineCounter);
    Grammar countedGrammar;
    Definition countedUnfinished;
    EXPECT_EQ(readGrammar(counted, countedGrammar, countedUnfinished), plainFinished) << text;
    EXPECT_EQ(countedUnfinished.getNonterminal(), plainUnfinished.getNonterminal()) << text;
    EXPECT_EQ(describe(countedGrammar), describe(plainGrammar)) << text;
  }
}

TEST(LineCountingBufferTest, NotesTheLineOfEveryNonterminalAndItem) {
  std::istringstream source(
      "notes\n{ <start> on the brace's line\n<a> b\n\n  c ;\n}\n"
      "{\n\n<a>\n;\nlast\nword ; x\n}\n{\n<b>\nat-the-end ;");
  LineCountingBuffer lineCounter(source.rdbuf());
  std::istream counted(&lineCounter);
  Grammar grammar;
  Definition unfinished;
  readGrammar(counted, grammar, unfinished);
  EXPECT_EQ(unfinished.getNonterminal(), "<b>");
  ASSERT_EQ(grammar.size(), 2u);

  const Definition &start = grammar.at("<start>");
  EXPECT_EQ(start.getLine(), 2);
  const Production &first = start.getPossibleExpansions().at(0);
  std::vector<int> lines;
  for (auto item = first.begin(); item != first.end(); ++item) lines.push_back(first.lineOf(item));
  EXPECT_EQ(lines, (std::vector<int>{3, 3, 5}));

  const Definition &a = grammar.at("<a>");
  EXPECT_EQ(a.getLine(), 9);
  ASSERT_EQ(a.getPossibleExpansions().size(), 2u);
  const Production &second = a.getPossibleExpansions()[1];
  EXPECT_EQ(Items(second.begin(), second.end()), (Items{"last", "word"}));
  EXPECT_EQ(second.lineOf(second.begin()), 11);
  EXPECT_EQ(second.lineOf(second.begin() + 1), 12);
}

TEST(LineCountingBufferTest, WithoutItNoLinesAreNoted) {
  std::istringstream plain("{\n<s>\nx ;\n}\n");
  Definition definition(plain);
  EXPECT_EQ(definition.getLine(), 0);
  const Production &production = definition.getPossibleExpansions().at(0);
  EXPECT_EQ(production.lineOf(production.begin()), 0);
  EXPECT_EQ(lineCounterOf(plain), nullptr);
}

TEST(LineCountingBufferTest, ANewlineCountsOnceConsumedAndNotWhenPutBack) {
  std::istringstream source("a\n\nb");
  LineCountingBuffer lineCounter(source.rdbuf());
  std::istream in(&lineCounter);
  EXPECT_EQ(lineCounter.currentLine(), 1);
  EXPECT_EQ(in.get(), 'a');
  // Peeking puts the newline into the one-character get area without consuming it, so the line is
  // still 1.
  EXPECT_EQ(in.peek(), '\n');
  EXPECT_EQ(lineCounter.currentLine(), 1);
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(lineCounter.currentLine(), 2);
  // Putting the newline back moves the get pointer off the end, so the held newline no longer
  // counts as consumed.
  in.putback('\n');
  EXPECT_EQ(lineCounter.currentLine(), 1);
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(lineCounter.currentLine(), 3);
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), std::istream::traits_type::eof());
  // Underflow at the end leaves "b" held and adds nothing, so the count stays at 3.
  EXPECT_EQ(lineCounter.currentLine(), 3);
  EXPECT_EQ(lineCounterOf(in), &lineCounter);
}

}  // namespace
