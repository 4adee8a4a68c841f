/*
 * Tests the sentence functions in order of dependence: first the hugging rule, then the printed
 * layout with its width and script-aware column counts, then random expansion with each failure
 * kind and bound, and finally the numbered output, including what is handed on when a sentence
 * fails. Grammars are written in the reader's text form and parsed by grammarOf, which fails the
 * current test when the text stops inside a definition. Each production ends with a ";" word, even
 * where it stands on a line of its own.
 */
#include "grammar/sentence.h"

#include <set>
#include <sstream>

#include "grammar/random.h"
#include "gtest/gtest.h"

namespace {

// Every printed block in these tests is numbered 2, so each expected text starts with this header.
const char kHeader2[] = "Version #2: ---------------------------\n";

Grammar grammarOf(const std::string &text) {
  std::istringstream in(text);
  Grammar grammar;
  Definition unfinished;
  EXPECT_TRUE(readGrammar(in, grammar, unfinished)) << unfinished.getNonterminal();
  return grammar;
}

// The same one-item production that generateRandomSentences starts each sentence from.
const Production kStart(std::vector<std::string>{"<start>"});

TEST(ShouldHugPreviousItemTest, OnlyTheFirstCharacterCounts) {
  for (const char *item : {".", ";", "?", ":", ",", ".)", ",and"}) {
    EXPECT_TRUE(shouldHugPreviousItem(item)) << item;
  }
  for (const char *item : {"!", "gone.", "a", "(", ""})
    EXPECT_FALSE(shouldHugPreviousItem(item)) << item;
  // A NUL first character is checked separately, because a string literal would end before it.
  EXPECT_FALSE(shouldHugPreviousItem(std::string(1, '\0')));
}

TEST(PrintSentenceTest, WrapsAtFiftyFiveColumnsCountingOneBlankPerItem) {
  // After the indent and the blank, x49 leaves the column at 53, so "." tests 53 + 1 + 1 = 55 and
  // hugs. After x50 the column is 54 and the test gives 56, so the dot moves to the next line.
  // After x54 or x60 the next item wraps as well, so a long item stands on a line alone.
  const std::string x49(49, 'x'), x50(50, 'x'), x51(51, 'x'), x52(52, 'x'), x54(54, 'x'),
      x60(60, 'x');
  struct Case {
    const char *why;
    Sentence sentence;
    std::string lines;
  } cases[] = {
      {"an ordinary sentence", {"The", "dog", "barked", "."}, "    The dog barked.\n"},
      {"an empty sentence", {}, "   \n"},
      {"a word that does not hug", {"was", "gone."}, "    was gone.\n"},
      {"a line filled to exactly 55", {x51, "y"}, "    " + x51 + "\ny\n"},
      {"a hug that fits with its counted blank", {x49, "."}, "    " + x49 + ".\n"},
      {"a hug at 56 starts the next line", {x50, "."}, "    " + x50 + "\n.\n"},
      {"a first item longer than 51", {x52, "on"}, "   \n" + x52 + " on\n"},
      {"an item of 54 stands alone", {"a", x54, "b"}, "    a\n" + x54 + "\nb\n"},
      {"only a longer item passes 55", {"a", x60, "b", "c"}, "    a\n" + x60 + "\nb c\n"},
      {"continuation lines have no indent",
       {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
        ",", "twelve"},
       "    one two three four five six seven eight nine ten\neleven, twelve\n"},
  };
  // The expected text ends with the empty line that closes each sentence.
  for (const Case &c : cases) {
    std::ostringstream out;
    printSentence(2, c.sentence, out);
    EXPECT_EQ(out.str(), kHeader2 + c.lines + "\n") << c.why;
  }
}

// n copies of `word`, each an item.
Sentence repeated(const std::string &word, int n) { return Sentence(n, word); }

// n copies of `word` on one line, a blank between them.
std::string joined(const std::string &word, int n) {
  std::string line = word;
  for (int i = 1; i < n; i++) line += " " + word;
  return line;
}

// Each line holds as many words as fit in 55 columns as a terminal shows them.
TEST(PrintSentenceTest, WrapsByColumnsInAnyScript) {
  const std::string slovo = "\xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe";  // 5 columns, 10 bytes
  const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";    // 6 columns, 9 bytes
  const std::string cafe = "cafe\xcc\x81";  // 4 columns, 6 bytes, 5 characters
  struct Case {
    const char *why;
    Sentence sentence;
    std::string lines;
  } cases[] = {
      // 3 + 8 * 6 = 51; a ninth word would end at 57.
      {"Cyrillic", repeated(slovo, 12), "    " + joined(slovo, 8) + "\n" + joined(slovo, 4) + "\n"},
      // 3 + 7 * 7 = 52; an eighth word would end at 59.
      {"CJK, two columns a character", repeated(nihongo, 10),
       "    " + joined(nihongo, 7) + "\n" + joined(nihongo, 3) + "\n"},
      // 3 + 10 * 5 = 53; an eleventh word would end at 58.
      {"combining marks", repeated(cafe, 12),
       "    " + joined(cafe, 10) + "\n" + joined(cafe, 2) + "\n"},
  };
  // Multi-byte words fill a line by columns, not bytes. Counting bytes would wrap the Cyrillic
  // words after four instead of eight.
  for (const Case &c : cases) {
    std::ostringstream out;
    printSentence(2, c.sentence, out);
    EXPECT_EQ(out.str(), kHeader2 + c.lines + "\n") << c.why;
  }
}

// With one alternative per nonterminal the sentence is fixed, so its order proves depth-first
// replacement. <never> has no alternatives but is never reached, so it does not stop the
// expansion.
TEST(GenerateRandomSentenceTest, ReplacesNonterminalsDepthFirst) {
  Grammar grammar = grammarOf(
      "{\n<start>\n<who> saw <who> .\n;\n}\n{\n<who>\nMirela <tail> ;\n}\n"
      "{\n<tail>\nTovar ;\n}\n{\n<never>\n}\n");
  Sentence sentence;
  ExpansionProblem problem;
  ASSERT_TRUE(generateRandomSentence(kStart, grammar, sentence, problem));
  EXPECT_EQ(sentence, (Sentence{"Mirela", "Tovar", "saw", "Mirela", "Tovar", "."}));
}

// "<pet>," is a single item, so the comma makes it a different nonterminal that has no definition.
// The empty grammar names "<start>", because that is the item that cannot be found.
TEST(GenerateRandomSentenceTest, NamesTheNonterminalItCannotExpand) {
  struct Case {
    const char *why;
    const char *text;
    ExpansionFailure failure;
    const char *nonterminal;
  } cases[] = {
      {"empty grammar", "", ExpansionFailure::kUndefinedNonterminal, "<start>"},
      {"undefined", "{\n<start>\nthe <pet> ran ;\n}\n", ExpansionFailure::kUndefinedNonterminal,
       "<pet>"},
      {"comma behind the name", "{\n<start>\n<pet>, ran ;\n}\n{\n<pet>\ncat ;\n}\n",
       ExpansionFailure::kUndefinedNonterminal, "<pet>,"},
      {"no productions", "{\n<start>\nthe <pet> ran ;\n}\n{\n<pet>\n}\n",
       ExpansionFailure::kNoProductions, "<pet>"},
      {"endless recursion", "{\n<start>\n<start> ;\n}\n", ExpansionFailure::kTooDeep, "<start>"},
      {"endless recursion after words", "{\n<start>\n<again> ;\n}\n{\n<again>\nand <again> ;\n}\n",
       ExpansionFailure::kTooDeep, "<again>"},
  };
  for (const Case &c : cases) {
    Sentence sentence;
    ExpansionProblem problem;
    EXPECT_FALSE(generateRandomSentence(kStart, grammarOf(c.text), sentence, problem)) << c.why;
    EXPECT_EQ(problem.failure, c.failure) << c.why;
    EXPECT_EQ(problem.nonterminal, c.nonterminal) << c.why;
  }
}

// "<start>" nests `levels` nonterminals deep, the last one giving a single word.
std::string chainOf(int levels) {
  std::ostringstream text;
  text << "{\n<start>\n<n2> ;\n}\n";
  // For 3 levels, <start> gives <n2>, <n2> gives <n3>, and <n3> gives "end". So chainOf(n) holds n
  // nonterminals counting <start>.
  for (int level = 2; level < levels; level++) {
    text << "{\n<n" << level << ">\n<n" << level + 1 << "> ;\n}\n";
  }
  text << "{\n<n" << levels << ">\nend ;\n}\n";
  return text.str();
}

// <start> is met at depth 0 and the last link at depth kMaxExpansionDepth - 1, so the first chain
// finishes. One more link is met at depth kMaxExpansionDepth and is named as the place that
// stopped.
TEST(GenerateRandomSentenceTest, NestingStopsJustPastItsBound) {
  Sentence sentence;
  ExpansionProblem problem;
  EXPECT_TRUE(
      generateRandomSentence(kStart, grammarOf(chainOf(kMaxExpansionDepth)), sentence, problem));
  EXPECT_EQ(sentence, Sentence{"end"});
  EXPECT_FALSE(generateRandomSentence(kStart, grammarOf(chainOf(kMaxExpansionDepth + 1)), sentence,
                                      problem));
  EXPECT_EQ(problem.failure, ExpansionFailure::kTooDeep);
  EXPECT_EQ(problem.nonterminal, "<n" + std::to_string(kMaxExpansionDepth + 1) + ">");
}

// "<start>" gives `words` words; with "<start>" itself that is words + 1 items.
std::string wordsOf(size_t words) {
  std::string text = "{\n<start>\n";
  for (size_t i = 0; i < words; i++) text += "la ";
  return text + ";\n}\n";
}

// wordsOf(k) takes k + 1 items, so kMaxItemsPerSentence - 1 words meet the bound exactly. One more
// word passes it while <start> is being expanded.
TEST(GenerateRandomSentenceTest, LengthStopsJustPastItsBound) {
  Sentence sentence;
  ExpansionProblem problem;
  EXPECT_TRUE(generateRandomSentence(kStart, grammarOf(wordsOf(kMaxItemsPerSentence - 1)), sentence,
                                     problem));
  EXPECT_EQ(sentence.size(), kMaxItemsPerSentence - 1);
  sentence.clear();
  EXPECT_FALSE(
      generateRandomSentence(kStart, grammarOf(wordsOf(kMaxItemsPerSentence)), sentence, problem));
  EXPECT_EQ(problem.failure, ExpansionFailure::kTooLong);
  EXPECT_EQ(problem.nonterminal, "<start>");
}

TEST(GenerateRandomSentenceTest, CharactersStopJustPastTheirBound) {
  // Four words, each a quarter of the bound, reach exactly kMaxSentenceCharacters, which is
  // allowed. The first <last> has an empty alternative. The second adds "." and passes the bound,
  // so <last> is named.
  const size_t kWordLength = kMaxSentenceCharacters / 4;
  const std::string text = "{\n<start>\n<w> <w> <w> <w> <last> ;\n}\n{\n<w>\n" +
                           std::string(kWordLength, 'w') + " ;\n}\n";
  Sentence sentence;
  ExpansionProblem problem;
  EXPECT_TRUE(
      generateRandomSentence(kStart, grammarOf(text + "{\n<last>\n;\n}\n"), sentence, problem));
  EXPECT_EQ(sentence.size(), 4u);
  sentence.clear();
  EXPECT_FALSE(
      generateRandomSentence(kStart, grammarOf(text + "{\n<last>\n. ;\n}\n"), sentence, problem));
  EXPECT_EQ(problem.failure, ExpansionFailure::kTooManyCharacters);
  EXPECT_EQ(problem.nonterminal, "<last>");
}

// Thirty levels of doubling would meet 2^31 - 1 nonterminal items counting <start>, and the item
// bound stops this long before. No level gives a word, so the sentence stays empty.
TEST(GenerateRandomSentenceTest, AWordlessExplosionIsBoundedToo) {
  std::string text = "{\n<start>\n<l1> <l1> ;\n}\n";
  for (int level = 1; level < 30; level++) {
    text += "{\n<l" + std::to_string(level) + ">\n<l" + std::to_string(level + 1) + "> <l" +
            std::to_string(level + 1) + "> ;\n}\n";
  }
  text += "{\n<l30>\n;\n}\n";
  Sentence sentence;
  ExpansionProblem problem;
  EXPECT_FALSE(generateRandomSentence(kStart, grammarOf(text), sentence, problem));
  EXPECT_EQ(problem.failure, ExpansionFailure::kTooLong);
  EXPECT_TRUE(sentence.empty());
}

TEST(GenerateRandomSentencesTest, PrintsThreeNumberedSentences) {
  std::ostringstream out;
  ExpansionProblem problem;
  EXPECT_TRUE(
      generateRandomSentences(grammarOf("{\n<start>\nHi , you !\n;\n}\n"), 3, out, problem));
  EXPECT_EQ(out.str(),
            "Version #1: ---------------------------\n    Hi, you !\n\n"
            "Version #2: ---------------------------\n    Hi, you !\n\n"
            "Version #3: ---------------------------\n    Hi, you !\n\n");
}

TEST(GenerateRandomSentencesTest, PrintsTheSentencesBeforeTheOneThatFails) {
  // <start> has two alternatives, so any sentence may be the one that fails.
  Grammar grammar = grammarOf("{\n<start>\nfine . ;\n<missing> ;\n}\n");
  const std::string blocks[] = {"", "Version #1: ---------------------------\n    fine.\n\n",
                                "Version #2: ---------------------------\n    fine.\n\n",
                                "Version #3: ---------------------------\n    fine.\n\n"};
  // Creates the run generator now, so that its creation cannot reseed the shared sequence after a
  // fixedSeed below.
  RandomGenerator::forThisRun();
  std::set<int> failedSentences;
  for (unsigned int seed = 1; seed <= 200; seed++) {
    RandomGenerator fixedSeed(seed);
    std::ostringstream out;
    ExpansionProblem problem;
    if (generateRandomSentences(grammar, 3, out, problem)) {
      EXPECT_EQ(out.str(), blocks[1] + blocks[2] + blocks[3]);
      continue;
    }
    EXPECT_EQ(problem.nonterminal, "<missing>");
    std::string printed;
    int failed = 1;
    while (printed != out.str() && failed <= 3) printed += blocks[failed++];
    EXPECT_EQ(printed, out.str()) << "seed " << seed;
    failedSentences.insert(failed);
  }
  // Across seeds 1 to 200, each of the three sentences must be the first to fail at least once.
  EXPECT_EQ(failedSentences, (std::set<int>{1, 2, 3}));
}

}  // namespace
