// grammagen: prints random sentences from the grammar file named on the command
// line, three unless asked for more, each numbered and wrapped at 55 columns; or,
// with --check, reports what is wrong with the grammar, line by line.
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/grammar-check.h"
#include "grammar/grammar.h"
#include "grammar/line-counting-buffer.h"
#include "grammar/options.h"
#include "grammar/random.h"
#include "grammar/sentence.h"
#include "support/process-hygiene.h"
#include "support/regular-file.h"

enum ExitStatus {
  kSuccess = 0,
  kNoGrammarFileGiven = 1,
  kBadCommandLine = 2,
  kGrammarHasErrors = 1,
  kGrammarFileUnreadable = 2,
  kNonterminalUnusable = 3,
  kGrammarFileUnfinished = 4,
  kStrictWarnings = 4,
  kSentenceNeverEnds = 5,
};

static int reportMissingArgument() {
  std::cerr << "You need to specify the name of a grammar file." << std::endl;
  std::cerr << "Usage: grammagen <path to grammar text file>" << std::endl;
  return kNoGrammarFileGiven;
}

static int reportBadCommandLine(const std::string &err) {
  std::cerr << "grammagen: " << err << std::endl;
  printUsage(std::cerr);
  return kBadCommandLine;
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
      std::cerr << "Gave up on a sentence at " << quoted << ": more than " << kMaxItemsPerSentence
                << " words and nonterminals." << std::endl;
      return kSentenceNeverEnds;
    case ExpansionFailure::kTooManyCharacters:
      std::cerr << "Gave up on a sentence at " << quoted << ": more than " << kMaxSentenceCharacters
                << " characters." << std::endl;
      return kSentenceNeverEnds;
  }
  return kSentenceNeverEnds;
}

// Reads the grammar file whole: anything but a regular file (a directory, a named
// pipe) and a failed read count as a file that failed to open.
static bool openGrammarFile(const std::string &fileName, std::istringstream &infile) {
  std::string text, reason;
  if (!readRegularFile(fileName, &text, &reason)) return false;
  infile.str(text);
  return true;
}

// Fills `grammar` from the file; false, once the message is written, when the file
// ends inside a definition.
static bool readGrammarFile(const std::string &fileName, std::istream &infile, Grammar &grammar) {
  Definition unfinished;
  if (readGrammar(infile, grammar, unfinished)) return true;
  reportUnfinishedFile(fileName, unfinished.getNonterminal());
  return false;
}

// Reads the grammar noting the line of each word and what the reader passes over,
// and writes its faults, one a line. A file that ends inside a definition keeps the
// status a draw gives it, and the report says where the definition or production
// left unended begins. With `strict`, a grammar whose only faults are warnings
// fails with the status of a grammar that cannot be drawn from as written.
static int checkGrammarFile(const std::string &fileName, std::istream &infile, bool strict) {
  LineCountingBuffer lineCounter(infile.rdbuf());
  std::istream countedInfile(&lineCounter);
  Grammar grammar;
  Definition unfinished;
  ReadingNotes notes;
  bool finished = readGrammar(countedInfile, grammar, unfinished, &notes);
  bool hasErrors = false;
  bool hasWarnings = false;
  for (const GrammarFault &fault : checkGrammar(grammar, finished ? nullptr : &unfinished, notes)) {
    std::cerr << describeFault(fileName, fault) << std::endl;
    (isError(fault) ? hasErrors : hasWarnings) = true;
  }
  if (!finished) return kGrammarFileUnfinished;
  if (hasErrors) return kGrammarHasErrors;
  return strict && hasWarnings ? kStrictWarnings : kSuccess;
}

// A run without options keeps the clock's seed, taken at its first draw, and says
// nothing about it. With options, the seed is the one given, or else the clock's,
// shown on standard error so that a good draw can be repeated.
static void chooseSeed(const Options &options) {
  if (!options.seedGiven && !options.countGiven) return;
  unsigned int seed = options.seedGiven ? options.seed : RandomGenerator::seedFromClock();
  if (!options.seedGiven) std::cerr << "Seed: " << seed << std::endl;
  RandomGenerator::seedThisRun(seed);
}

int main(int argc, char *argv[]) {
  guardStandardStreams("grammagen");
  Options options;
  std::string err;
  if (!parseOptions(argc, argv, &options, &err)) return reportBadCommandLine(err);
  if (options.help) {
    printUsage(std::cout);
    return kSuccess;
  }
  if (options.version) {
    std::cout << "grammagen " << SUITE_VERSION << std::endl;
    return kSuccess;
  }
  if (!options.grammarFileGiven) return reportMissingArgument();
  const std::string &fileName = options.grammarFileName;
  std::istringstream infile;
  if (!openGrammarFile(fileName, infile)) return reportUnopenedFile(fileName);
  if (options.check) return checkGrammarFile(fileName, infile, options.strict);

  Grammar grammar;
  if (!readGrammarFile(fileName, infile, grammar)) return kGrammarFileUnfinished;
  chooseSeed(options);
  ExpansionProblem problem;
  if (!generateRandomSentences(grammar, options.count, std::cout, problem)) {
    // The finished sentences stand before the message, also where both streams
    // share a terminal.
    std::cout.flush();
    return reportExpansionProblem(problem);
  }
  return kSuccess;
}
