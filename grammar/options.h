// The command line of grammagen: options first, then the grammar file's name.
#ifndef GRAMMAR_OPTIONS_H_
#define GRAMMAR_OPTIONS_H_

#include <ostream>
#include <string>

inline constexpr int kDefaultSentenceCount = 3;

struct Options {
  bool help = false;     // --help: print the usage and do nothing else
  bool version = false;  // --version: print the suite's version and do nothing else
  bool check = false;    // --check: report the grammar's faults instead of drawing
  bool strict = false;   // --strict: with --check, warnings fail the grammar as errors do
  bool seedGiven = false;
  unsigned int seed = 0;  // --seed N
  bool countGiven = false;
  int count = kDefaultSentenceCount;  // --count N
  bool grammarFileGiven = false;
  std::string grammarFileName;
};

// Reads the options up to the first argument that does not start with "-", or up to
// the one after "--", which is the grammar file's name; later arguments are ignored,
// and so is everything after --help or --version. Returns false, with `err` saying
// why (naming the argument, without the program's name), for an unknown option or a
// missing or unfit number; a missing file name is no error here.
bool parseOptions(int argc, const char *const argv[], Options *options, std::string *err);

// Writes the usage, several lines, each ended by a newline.
void printUsage(std::ostream &out);

#endif  // GRAMMAR_OPTIONS_H_
