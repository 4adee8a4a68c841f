// grammagen's reader and expansion: any bytes as a grammar file. Reading must end,
// and three sentences, seeded from the input so a fault repeats, must either print
// in full, numbered 1 to 3 and wrapped at 55 columns as a terminal shows them, or
// stop with a reason after the sentences before it. The checker reads the same
// grammar as the draw, and passes no grammar whose draw stops at a nonterminal that
// is undefined or has no alternatives.
#include "grammar/grammar.h"

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "grammar/grammar-check.h"
#include "grammar/line-counting-buffer.h"
#include "grammar/random.h"
#include "grammar/sentence.h"
#include "grammar/terminal-columns.h"

namespace {

const int kSentences = 3;

std::string header(int number) {
  return "Version #" + std::to_string(number) + ": ---------------------------";
}

// Checks that the headers stand in order, each at the start or after an empty
// line, and that no line is longer than the width unless it is a single item;
// returns the number of headers.
int checkPrinted(const std::string &printed) {
  std::istringstream in(printed);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  int headers = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (line.rfind("Version #", 0) == 0 && (i == 0 || lines[i - 1].empty())) {
      if (line != header(++headers)) fuzzFault("header \"" + line + "\" out of turn");
      continue;
    }
    size_t text = line.find_first_not_of(' ');
    size_t columns = terminalColumns(line);
    if (columns > kNumColumnsPerLine && text != std::string::npos &&
        line.find(' ', text) != std::string::npos) {
      fuzzFault("a line of " + std::to_string(columns) + " columns holds several items");
    }
  }
  return headers;
}

bool endsWithEmptyLine(const std::string &printed) {
  return printed.size() >= 2 && printed.compare(printed.size() - 2, 2, "\n\n") == 0;
}

// The items of every alternative of every definition, in order, to compare two
// readings of one file.
std::vector<std::string> itemsOf(const Grammar &grammar) {
  std::vector<std::string> items;
  for (const auto &[name, definition] : grammar) {
    items.push_back("{" + name);
    for (const Production &production : definition.getPossibleExpansions()) {
      items.insert(items.end(), production.begin(), production.end());
      items.push_back(";");
    }
  }
  return items;
}

// Reads `text` as --check does and returns whether it finds an error; faults when
// that reading differs from the draw's `grammar`.
bool checkFindsAnError(const std::string &text, const Grammar &grammar) {
  std::istringstream source(text);
  LineCountingBuffer lineCounter(source.rdbuf());
  std::istream counted(&lineCounter);
  Grammar checked;
  Definition unfinished;
  ReadingNotes notes;
  if (!readGrammar(counted, checked, unfinished, &notes) || itemsOf(checked) != itemsOf(grammar)) {
    fuzzFault("the checker reads another grammar than the draw");
  }
  for (const GrammarFault &fault : checkGrammar(checked, nullptr, notes)) {
    if (isError(fault)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  RandomGenerator::forThisRun();  // seeds from the clock now, so each input can reseed
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::istringstream in(text);
  Grammar grammar;
  Definition unfinished;
  if (!readGrammar(in, grammar, unfinished)) return 0;

  RandomGenerator seeded(static_cast<unsigned>(std::hash<std::string>()(text)));
  std::ostringstream out;
  ExpansionProblem problem;
  bool finished = generateRandomSentences(grammar, kSentences, out, problem);
  const std::string printed = out.str();
  int headers = checkPrinted(printed);
  if (finished && headers != kSentences) fuzzFault(std::to_string(headers) + " sentences printed");
  // A sentence that cannot finish prints nothing: what stands before it is whole.
  if (!finished && (headers >= kSentences || (!printed.empty() && !endsWithEmptyLine(printed)))) {
    fuzzFault("a sentence that could not finish is partly printed");
  }
  bool stoppedAtANonterminal =
      !finished && (problem.failure == ExpansionFailure::kNoProductions ||
                    problem.failure == ExpansionFailure::kUndefinedNonterminal);
  if (!checkFindsAnError(text, grammar) && stoppedAtANonterminal) {
    fuzzFault("a draw stopped at \"" + problem.nonterminal + "\", and --check finds no error");
  }
  return 0;
}
