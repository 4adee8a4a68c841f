// grammagen: prints three random sentences from the grammar file named on the
// command line, each numbered and wrapped at 55 columns.
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/grammar.h"
#include "grammar/sentence.h"
#include "support/regular-file.h"

static const int kNumSentencesNeeded = 3;

enum ExitStatus {
  kSuccess = 0,
  kNoGrammarFileGiven = 1,
  kGrammarFileUnreadable = 2,
  kNonterminalUnusable = 3,
  kGrammarFileUnfinished = 4,
  kSentenceNeverEnds = 5,
};

static int reportMissingArgument() {
  std::cerr << "You need to specify the name of a grammar file." << std::endl;
  std::cerr << "Usage: grammagen <path to grammar text file>" << std::endl;
  return kNoGrammarFileGiven;
}

static int reportUnopenedFile(const std::string &fileName) {
  std::cerr << "Failed to open the file named \"" << fileName
            << "\".  Check to ensure the file exists. " << std::endl;
  return kGrammarFileUnreadable;
}

static int reportUnfinishedFile(const std::string &fileName, const std::string &nonterminal) {
  std::cerr << "The grammar file \"" << fileName << "\" ends inside the definition of \""
            << nonterminal << "\"." << std::endl;
  return kGrammarFileUnfinished;
}

static int reportExpansionProblem(const ExpansionProblem &problem) {
  const std::string quoted = "\"" + problem.nonterminal + "\"";
  switch (problem.failure) {
    case ExpansionFailure::kUndefinedNonterminal:
      std::cerr << "Could not find " << quoted << " in the grammar file." << std::endl;
      return kNonterminalUnusable;
    case ExpansionFailure::kNoProductions:
      std::cerr << "The definition of " << quoted << " in the grammar file has no productions."
                << std::endl;
      return kNonterminalUnusable;
    case ExpansionFailure::kTooDeep:
      std::cerr << "Gave up on a sentence at " << quoted << ": nonterminals nested more than "
                << kMaxExpansionDepth << " deep." << std::endl;
      return kSentenceNeverEnds;
    case ExpansionFailure::kTooLong:
      std::cerr << "Gave up on a sentence at " << quoted << ": more than "
                << kMaxItemsPerSentence << " words and nonterminals." << std::endl;
      return kSentenceNeverEnds;
    case ExpansionFailure::kTooManyCharacters:
      std::cerr << "Gave up on a sentence at " << quoted << ": more than "
                << kMaxSentenceCharacters << " characters." << std::endl;
      return kSentenceNeverEnds;
  }
  return kSentenceNeverEnds;
}

// Reads the grammar file whole: anything but a regular file (a directory, a named
// pipe) and a failed read count as a file that failed to open.
static bool openGrammarFile(const char *fileName, std::istringstream &infile) {
  std::string text, reason;
  if (!readRegularFile(fileName, &text, &reason)) return false;
  infile.str(text);
  return true;
}

int main(int argc, char *argv[]) {
  if (argc < 2) return reportMissingArgument();
  std::istringstream infile;
  if (!openGrammarFile(argv[1], infile)) return reportUnopenedFile(argv[1]);

  Grammar grammar;
  std::string unfinishedNonterminal;
  if (!readGrammar(infile, grammar, unfinishedNonterminal)) {
    return reportUnfinishedFile(argv[1], unfinishedNonterminal);
  }
  ExpansionProblem problem;
  if (!generateRandomSentences(grammar, kNumSentencesNeeded, std::cout, problem)) {
    return reportExpansionProblem(problem);
  }
  return kSuccess;
}
