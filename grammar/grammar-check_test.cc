/*
 * Tests for the grammar checker: the `check` helper reads each text with `readGrammar`, passes the
 * grammar, the unfinished definition and the reading notes to `checkGrammar`, and turns each fault
 * into a report line through `describeFault`. Most tests are tables of cases that compare the
 * report lines in order, along with the error flag and whether the file ended outside every
 * definition. Two tests go further. One feeds in a chain of a hundred thousand definitions to
 * check that the finishing search handles it in one go. The other compares that search on random
 * grammars against a plain repeat-until-stable version of the same rule.
 */
#include "grammar/grammar-check.h"

#include <random>
#include <set>
#include <sstream>

#include "grammar/line-counting-buffer.h"
#include "gtest/gtest.h"

namespace {

using Lines = std::vector<std::string>;

// The report on a grammar read from `text` as the file "g", whether it has errors,
// and whether the file ended outside every definition.
struct Report {
  // One line per fault from describeFault with the file name "g", kept in the order checkGrammar
  // returns them, which is by line.
  Lines lines;
  // True as soon as any fault passes isError; a report that holds only warnings leaves it false.
  bool hasError = false;
  // What readGrammar returned: false when the text ended inside a definition.
  bool finished = true;
};

// Builds a fresh Grammar, Definition and ReadingNotes for each call, so no state carries over from
// one case to the next.
Report check(const std::string &text) {
  std::istringstream source(text);
  LineCountingBuffer lineCounter(source.rdbuf());
  std::istream counted(&lineCounter);
  Grammar grammar;
  Definition unfinished;
  ReadingNotes notes;
  Report report;
  // The unfinished definition is handed to checkGrammar only when this is false; otherwise null is
  // passed, and no end-of-file fault can appear.
  report.finished = readGrammar(counted, grammar, unfinished, &notes);
  for (const GrammarFault &fault :
       checkGrammar(grammar, report.finished ? nullptr : &unfinished, notes)) {
    report.lines.push_back(describeFault("g", fault));
    // The OR keeps the flag set once any error has been seen, whatever follows.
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
  // None of these texts ends inside a definition, so every case also expects finished.
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_EQ(report.hasError, c.hasError) << c.why;
    EXPECT_TRUE(report.finished) << c.why;
  }
}

// The shared message for kClosingBraceReadAsWord; each case adds its own "g:<line>: " prefix.
const char kClosingBrace[] =
    "error: a '}' that is not at the start of its line, or follows a blank line, is read as a "
    "word: the definition does not end here.";

// A brace the reader takes for a word, or a missing ";", is reported where the writer
// made it, once: the definitions the reader then swallows add no faults of their own.
TEST(GrammarCheckTest, ReportsBracesAndSemicolonsWhereTheWriterPutThem) {
  // No hasError field is needed, because every case here must yield an error.
  struct Case {
    const char *why;
    const char *text;
    Lines lines;
  } cases[] = {
      {"a closing brace after a blank line swallows the next definition",
       "{\n<start>\nthe <y> <ghost> sang ;\n\n}\n{\n<y>\nowl ;\n}\n",
       {"g:3: error: \"<ghost>\" is used but not defined.", std::string("g:5: ") + kClosingBrace}},
      {"an indented closing brace",
       "{\n<start>\nhi ;\n  }\n{\n<other>\nx ;\n}\n",
       {std::string("g:4: ") + kClosingBrace}},
      {"a closing brace inside a production's line",
       "{\n<start>\nthe } sang ;\n}\n",
       {std::string("g:3: ") + kClosingBrace}},
      {"a production without its semicolon runs into the next definition",
       "{\n<start>\nthe <x>\nsang\n}\n\n{\n<x>\nowl ;\n}\n",
       {"g:3: error: the production that starts here does not end before the next definition "
        "(missing ';'?)."}},
      {"an opening brace before the definition around it has ended",
       "{\n<start>\nhi ; }\n{\n<b>\nx ;\n}\n",
       {"g:3: warning: text after the ';' that ends a production is ignored: \"}\".",
        "g:4: error: a '{' is read as a word, as the definition of \"<start>\" has not ended: "
        "no definition starts here."}},
  };
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_TRUE(report.hasError) << c.why;
    EXPECT_TRUE(report.finished) << c.why;
  }
}

TEST(GrammarCheckTest, SaysWhereWhatTheFileEndsInsideBegan) {
  struct Case {
    const char *why;
    const char *text;
    Lines lines;
  } cases[] = {
      {"a production without its semicolon",
       "{\n<start>\nthe <x> ;\n}\n{\n<x>\nold\nowl\n",
       {"g:7: error: the production that starts here does not end before the end of the file "
        "(missing ';'?)."}},
      {"a definition without its closing brace",
       "{\n<start>\nhi ;\n",
       {"g:2: error: the definition that starts here does not end before the end of the file "
        "(missing '}' at the start of a line?)."}},
      {"an indented closing brace, which the production then runs on from",
       "{\n<start>\nhi ;\n }\n",
       {std::string("g:4: ") + kClosingBrace}},
      {"an opening brace and nothing after it",
       "notes {",
       {"g: error: \"<start>\" is not defined, and every sentence starts from it.",
        "g:1: error: the definition that starts here does not end before the end of the file "
        "(missing '}' at the start of a line?)."}},
  };
  // Every text here ends inside a definition, so finished must be false.
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_TRUE(report.hasError) << c.why;
    EXPECT_FALSE(report.finished) << c.why;
  }
}

// A nonterminal must be a word of its own; one glued to more text draws a warning,
// and the definition it names counts as reached.
TEST(GrammarCheckTest, WarnsOfANonterminalGluedToMoreText) {
  struct Case {
    const char *why;
    const char *text;
    Lines lines;
    bool hasError;
  } cases[] = {
      {"glued to punctuation and to another nonterminal",
       "{\n<start>\nHello <name>, and <a><b> ;\n}\n{\n<name>\nIlse ;\n}\n"
       "{\n<a>\nx ;\n}\n{\n<b>\ny ;\n}\n",
       {"g:3: error: \"<a><b>\" is used but not defined.",
        "g:3: warning: \"<a><b>\" holds \"<a>\" glued to other text; a nonterminal is only "
        "used as a word of its own.",
        "g:3: error: \"<name>,\" is used but not defined.",
        "g:3: warning: \"<name>,\" holds \"<name>\" glued to other text; a nonterminal is only "
        "used as a word of its own."},
       true},
      {"inside a word that is printed as it stands",
       "{\n<start>\nsee x<name> ;\n}\n{\n<name>\nIlse ;\n}\n",
       {"g:3: warning: \"x<name>\" holds \"<name>\" glued to other text; a nonterminal is only "
        "used as a word of its own."},
       false},
      {"a definition named with the glued word itself",
       "{\n<start>\n<a>, ;\n}\n{\n<a>,\nx ;\n}\n",
       {},
       false},
      {"angle brackets that hold no name", "{\n<start>\n<> a<b ;\n}\n{\n<>\n;\n}\n", {}, false},
  };
  // The first case shows that a glued word draws both an error and a warning when it is not itself
  // defined; in the third case "<a>," is defined, so it yields neither.
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_EQ(report.hasError, c.hasError) << c.why;
  }
}

// Only the absence of "finite", the word in the kNeverFinishes message, is checked. In the chain
// case <d> finishes first, since it holds only a word. <c>'s one alternative counts two uses of
// <d>, so finishing <d> lowers that count twice, to zero. From there <b> finishes, and then
// <start>.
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

// What the reader drops or replaces without a word: each slip at the writer's own
// line, as a warning unless a stray brace swallows what follows it.
TEST(GrammarCheckTest, WarnsOfWhatTheReaderDropsOrReplaces) {
  struct Case {
    const char *why;
    const char *text;
    Lines lines;
    bool hasError;
  } cases[] = {
      {"a second production after a production's semicolon",
       "{\n<start>\none ; two ;\n}\n",
       {"g:3: warning: text after the ';' that ends a production is ignored: \"two ;\"."},
       false},
      {"a semicolon glued to the last word of a line",
       "{\n<start>\napples;\npears ;\n}\n",
       {"g:3: warning: \"apples;\" ends in a ';' glued to it, which does not end the "
        "production: it runs on into the next line."},
       false},
      {"glued semicolons that run into nothing on a later line",
       "{\n<start>\nthe way; ;\nsee; it ;\nlast;\n;\n}\n",
       {},
       false},
      {"a nonterminal defined three times",
       "{\n<start>\n<noun> ;\n}\n{\n<noun>\ncat ;\n}\n{\n<noun>\ndog ;\n}\n{\n<noun>\nowl "
       ";\n}\n",
       {"g:6: warning: \"<noun>\" is defined again later: a draw uses only its definition at "
        "line 14.",
        "g:10: warning: \"<noun>\" is defined again later: a draw uses only its definition at "
        "line 14."},
       false},
      {"closing braces in the commentary",
       "A note } here.\n{\n<start>\nhi ;\n}\n}\n",
       {"g:1: warning: a '}' outside every definition is ignored.",
        "g:6: warning: a '}' outside every definition is ignored."},
       false},
      {"an opening brace in the commentary that swallows the first definition",
       "Write {braces} with care.\n\n{\n<start>\nhi ;\n}\n",
       {"g:1: error: a '{' in the commentary opens a definition of \"braces}\", which swallows "
        "the text after it."},
       true},
      {"an opening brace in the commentary whose definition is used",
       "Notes here { <object> opens a definition\nthe way ;\n}\n{\n<start>\nfound <object> "
       ";\n}\n",
       {"g:1: warning: a '{' in the commentary opens a definition of \"<object>\", as any '{' "
        "outside a definition does."},
       false},
  };
  // The two brace-in-commentary cases differ only in whether the stray "{" swallowed text, which
  // makes the report an error or a warning.
  for (const Case &c : cases) {
    Report report = check(c.text);
    EXPECT_EQ(report.lines, c.lines) << c.why;
    EXPECT_EQ(report.hasError, c.hasError) << c.why;
  }
}

// A chain of definitions, each link leading to the next: only the last decides
// whether any of them finishes. Visited in the map's order, the links would take a
// pass each to be found finishing.
std::string chain(int links, const std::string &lastLink) {
  std::string text;
  for (int link = 1; link < links; link++) {
    text += "{\n<n" + std::to_string(link) + ">\nw <n" + std::to_string(link + 1) + "> ;\n}\n";
  }
  text += "{\n<n" + std::to_string(links) + ">\n" + lastLink + " ;\n}\n";
  return "{\n<start>\n<n1> ;\n}\n" + text;
}

TEST(GrammarCheckTest, ChecksALongChainWholeAtOnce) {
  // The chain is long enough that handling it one pass per link, as the literal rule in
  // plainNeverFinishing does, would take on the order of links squared steps.
  const int kLinks = 100000;
  EXPECT_EQ(check(chain(kLinks, "end")).lines, Lines());
  Report endless = check(chain(kLinks, "again <n" + std::to_string(kLinks) + ">"));
  // ASSERT rather than EXPECT, so that the indexing at kLinks below stays in range.
  ASSERT_EQ(endless.lines.size(), kLinks + 1u);
  EXPECT_EQ(endless.lines[0], "g:2: error: \"<start>\" can never expand to a finite sentence.");
  EXPECT_EQ(endless.lines[kLinks], "g:" + std::to_string(4 * kLinks + 2) + ": error: \"<n" +
                                       std::to_string(kLinks) +
                                       ">\" can never expand to a finite sentence.");
}

// The nonterminals that finish, by the literal rule: repeat until nothing changes,
// a nonterminal finishes when one of its alternatives holds only words, undefined
// or empty nonterminals and nonterminals already found to finish.
std::set<std::string> plainNeverFinishing(const Grammar &grammar) {
  std::set<std::string> finishing;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto &[name, definition] : grammar) {
      for (const Production &production : definition.getPossibleExpansions()) {
        // Starting at false for a name already found to finish skips work that could not change
        // the set.
        bool finishes = finishing.count(name) == 0;
        for (const std::string &item : production) {
          auto found = grammar.find(item);
          // found == end covers plain words and undefined nonterminals alike; an empty definition
          // also counts, because it stops a draw rather than running it away.
          finishes = finishes &&
                     (found == grammar.end() || found->second.getPossibleExpansions().empty() ||
                      finishing.count(item) != 0);
        }
        // grew is set only when a name is new, so the loop ends after the first pass that adds
        // nothing, at most one pass per nonterminal plus one.
        if (finishes) grew = finishing.insert(name).second || grew;
      }
    }
  }
  std::set<std::string> never;
  for (const auto &[name, definition] : grammar) {
    // Empty definitions are left out, since checkGrammar reports them as kNoProductions instead.
    if (!definition.getPossibleExpansions().empty() && finishing.count(name) == 0) {
      never.insert(name);
    }
  }
  return never;
}

TEST(GrammarCheckTest, FindsWhatNeverFinishesAsTheLiteralRuleDoes) {
  // The fixed seed makes all 300 rounds the same on every run, so a failing text can be
  // reproduced.
  std::mt19937 random(34);
  for (int round = 0; round < 300; round++) {
    // Between 1 and 8 definitions, named <0> up to <kNonterminals - 1>.
    const int kNonterminals = 1 + static_cast<int>(random() % 8);
    std::string text;
    for (int n = 0; n < kNonterminals; n++) {
      text += "{\n<" + std::to_string(n) + ">\n";
      // Between 0 and 3 alternatives, each of 0 to 3 items. Zero alternatives makes an empty
      // definition, and zero items makes an empty alternative, which finishes at once.
      for (unsigned alternatives = random() % 4, a = 0; a < alternatives; a++) {
        for (unsigned items = random() % 4, i = 0; i < items; i++) {
          // pick lies in [0, kNonterminals + 3). Values 0 and 1 give the word "w", and 2 through
          // kNonterminals + 1 name <0> through <kNonterminals - 1>. The last value names
          // <kNonterminals>, which is never defined.
          unsigned pick = random() % (kNonterminals + 3);
          text += pick < 2 ? "w " : "<" + std::to_string(pick - 2) + "> ";
        }
        text += ";\n";
      }
      text += "}\n";
    }
    std::istringstream in(text);
    Grammar grammar;
    Definition unfinished;
    // Read without notes or line counting, only to get the Grammar that the literal rule runs on;
    // every generated definition is closed, so the read must finish.
    ASSERT_TRUE(readGrammar(in, grammar, unfinished));
    std::set<std::string> never;
    for (const std::string &line : check(text).lines) {
      size_t open = line.find('"');
      if (line.find("can never expand") != std::string::npos) {
        // Takes the text between the first pair of quotes, which is the nonterminal's name in a
        // kNeverFinishes line.
        never.insert(line.substr(open + 1, line.find('"', open + 1) - open - 1));
      }
    }
    // Printing the text on a mismatch shows which random grammar the two methods disagree on.
    ASSERT_EQ(never, plainNeverFinishing(grammar)) << text;
  }
}

TEST(GrammarCheckTest, WithoutLinesOnlyTheFileIsNamed) {
  EXPECT_EQ(describeFault("poem.grammar", {GrammarFaultKind::kNoProductions, "<verb>", 0}),
            "poem.grammar: error: \"<verb>\" has no productions.");
}

}  // namespace
