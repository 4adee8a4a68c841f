// The bundled grammars must read cleanly and always finish their sentences.
#include <fstream>
#include <sstream>

#include "grammar/grammar-check.h"
#include "grammar/grammar.h"
#include "grammar/line-counting-buffer.h"
#include "grammar/random.h"
#include "grammar/sentence.h"
#include "gtest/gtest.h"

namespace {

// The grammar files under GRAMMAR_SAMPLES_DIR that every test here reads.
const char *const kSamples[] = {"excuses.grammar", "forecast.grammar", "poem.grammar"};

TEST(SamplesTest, EveryNonterminalIsDefinedWithAlternatives) {
  for (const char *name : kSamples) {
    std::ifstream infile(std::string(GRAMMAR_SAMPLES_DIR) + "/" + name);
    ASSERT_TRUE(infile) << name;
    Grammar grammar;
    Definition unfinished;
    // When reading stops early, `unfinished` holds the definition being read, and its nonterminal
    // names the place.
    ASSERT_TRUE(readGrammar(infile, grammar, unfinished))
        << name << ": " << unfinished.getNonterminal();
    EXPECT_EQ(grammar.count("<start>"), 1u) << name;
    for (const auto &[nonterminal, definition] : grammar) {
      EXPECT_FALSE(definition.getPossibleExpansions().empty()) << name << ": " << nonterminal;
      for (const Production &production : definition.getPossibleExpansions()) {
        for (const std::string &item : production) {
          // Items starting with "<" refer to nonterminals, and each one must have exactly one
          // definition in the same file.
          if (item[0] == '<') {
            EXPECT_EQ(grammar.count(item), 1u) << name << ": " << item;
          }
        }
      }
    }
  }
}

TEST(SamplesTest, PassTheCheckWithoutAWarning) {
  for (const char *name : kSamples) {
    std::ifstream infile(std::string(GRAMMAR_SAMPLES_DIR) + "/" + name);
    // Reading through a LineCountingBuffer lets readGrammar fill `notes` with line information,
    // which is handed to checkGrammar. Each fault found fails the test but does not stop the loop.
    LineCountingBuffer lineCounter(infile.rdbuf());
    std::istream counted(&lineCounter);
    Grammar grammar;
    Definition unfinished;
    ReadingNotes notes;
    ASSERT_TRUE(readGrammar(counted, grammar, unfinished, &notes)) << name;
    for (const GrammarFault &fault : checkGrammar(grammar, nullptr, notes)) {
      ADD_FAILURE() << describeFault(name, fault);
    }
  }
}

TEST(SamplesTest, SentencesFinishHugAndWrap) {
  // Creates the run generator now. Otherwise its creation, which seeds the shared sequence, could
  // come after fixedSeed and undo seed 31.
  RandomGenerator::forThisRun();
  RandomGenerator fixedSeed(31);
  for (const char *name : kSamples) {
    std::ifstream infile(std::string(GRAMMAR_SAMPLES_DIR) + "/" + name);
    Grammar grammar;
    Definition unfinished;
    ASSERT_TRUE(readGrammar(infile, grammar, unfinished)) << name;
    std::ostringstream out;
    ExpansionProblem problem;
    ASSERT_TRUE(generateRandomSentences(grammar, 200, out, problem))
        << name << ": " << problem.nonterminal;
    std::istringstream lines(out.str());
    bool hugged = false, wrapped = false;
    for (std::string line; std::getline(lines, line);) {
      // No line may pass the width. A " ," would mean that a comma failed to hug its word.
      EXPECT_LE(line.size(), kNumColumnsPerLine) << name << ": " << line;
      EXPECT_EQ(line.find(" ,"), std::string::npos) << name << ": " << line;
      hugged = hugged || line.find(',') != std::string::npos;
      // A line that starts with neither a blank nor the "Version #" header continues a wrapped
      // sentence. At least one sample must produce one.
      wrapped = wrapped || (!line.empty() && line[0] != ' ' && line.rfind("Version #", 0) != 0);
    }
    EXPECT_TRUE(hugged) << name;
    EXPECT_TRUE(wrapped) << name;
  }
}

}  // namespace
