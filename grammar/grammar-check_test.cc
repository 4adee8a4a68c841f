#include "grammar/grammar-check.h"

#include <sstream>

#include "grammar/line-counting-buffer.h"
#include "gtest/gtest.h"

namespace {

using Lines = std::vector<std::string>;

// The report on a grammar read from `text` as the file "g", and whether it has errors.
struct Report {
  Lines lines;
  bool hasError = false;
};

Report check(const std::string &text) {
  std::istringstream source(text);
  LineCountingBuffer lineCounter(source.rdbuf());
  std::istream counted(&lineCounter);
  Grammar grammar;
  std::string unfinished;
  EXPECT_TRUE(readGrammar(counted, grammar, unfinished)) << text;
  Report report;
  for (const GrammarFault &fault : checkGrammar(grammar)) {
    report.lines.push_back(describeFault("g", fault));
    report.hasError = report.hasError || isError(fault);
  }
  return report;
}

TEST(GrammarCheckTest, ReportsEachFaultWithItsLine) {
  struct Case {
    const char *why;
    const char *text;
    Lines lines;
    bool hasError;
  } cases[] = {
      {"a clean grammar",
       "{\n<start>\nthe <pet> sat ;\n;\n}\n{\n<pet>\ncat ;\ndog ;\n}\n",
       {},
       false},
      {"an undefined nonterminal, once for each line it is used on",
       "{\n<start>\nthe <cat> saw <cat> ;\n<cat> ;\nthe <dog> ;\n}\n",
       {"g:3: error: \"<cat>\" is used but not defined.",
        "g:4: error: \"<cat>\" is used but not defined.",
        "g:5: error: \"<dog>\" is used but not defined."},
       true},
      {"a clean grammar with an unreachable definition",
       "{\n<start>\nhello ;\n}\n\n{\n<spare>\n<start> again ;\n}\n",
       {"g:7: warning: \"<spare>\" cannot be reached from \"<start>\"."},
       false},
      {"a definition that can only run away, and one that can only reach it",
       "{\n<start>\n<loop> ;\n}\n{\n<loop>\nagain <loop> ;\n<loop> <loop> ;\n}\n",
       {"g:2: error: \"<start>\" can never expand to a finite sentence.",
        "g:6: error: \"<loop>\" can never expand to a finite sentence."},
       true},
      {"a definition without productions",
       "{\n<start>\n<empty> ;\n}\n{\n<empty>\n}\n",
       {"g:6: error: \"<empty>\" has no productions."},
       true},
      {"no <start>, so nothing else is unreachable",
       "{\n<other>\nx ;\n}\n",
       {"g: error: \"<start>\" is not defined, and every sentence starts from it."},
       true},
      {"all faults together",
       "{\n<start>\n<loop> ;\n<ghost> <done> ;\n}\n{\n<loop>\n<loop> ;\n}\n"
       "{\n<done>\n}\n{\n<orphan>\n<phantom> ;\n}\n",
       {"g:4: error: \"<ghost>\" is used but not defined.",
        "g:7: error: \"<loop>\" can never expand to a finite sentence.",
        "g:11: error: \"<done>\" has no productions.",
        "g:14: warning: \"<orphan>\" cannot be reached from \"<start>\".",
        "g:15: error: \"<phantom>\" is used but not defined."},
       true},
  };
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_EQ(report.hasError, c.hasError) << c.why;
  }
}

TEST(GrammarCheckTest, FinishingNeedsOneAlternativeOfFinishingItems) {
  struct Case {
    const char *why;
    const char *text;
  } cases[] = {
      {"an empty alternative ends a recursion", "{\n<start>\nmore <start> ;\n;\n}\n"},
      {"a way out through another definition",
       "{\n<start>\n<a> ;\n}\n{\n<a>\n<b> <a> ;\n<b> ;\n}\n{\n<b>\n<a> ;\nend ;\n}\n"},
      {"a chain found finishing from its far end",
       "{\n<start>\n<b> ;\n}\n{\n<b>\n<c> ;\n}\n{\n<c>\n<d> <d> ;\n}\n{\n<d>\nword ;\n}\n"},
      {"a missing nonterminal stops a draw instead of running it away",
       "{\n<start>\nthe <nowhere> ;\n<start> again ;\n}\n"},
  };
  for (const Case &c : cases) {
    for (const std::string &line : check(c.text).lines) {
      EXPECT_EQ(line.find("finite"), std::string::npos) << c.why << ": " << line;
    }
  }
}

TEST(GrammarCheckTest, WithoutLinesOnlyTheFileIsNamed) {
  EXPECT_EQ(describeFault("poem.grammar", {GrammarFaultKind::kNoProductions, "<verb>", 0}),
            "poem.grammar: error: \"<verb>\" has no productions.");
}

}  // namespace
