// Faults of a grammar found before any sentence is drawn from it: the ones that
// would stop a draw sooner or later, and definitions that no draw can reach.
#ifndef GRAMMAR_GRAMMAR_CHECK_H_
#define GRAMMAR_GRAMMAR_CHECK_H_

#include <string>
#include <vector>

#include "grammar/grammar.h"

enum class GrammarFaultKind {
  kMissingStart,          // there is no definition of "<start>"
  kUndefinedNonterminal,  // a production uses a nonterminal that has no definition
  kNoProductions,         // a definition has no alternative to choose
  kNeverFinishes,         // every alternative of a definition leads into an endless expansion
  kUnreachable,           // no sentence from "<start>" meets the definition; only a warning
};

struct GrammarFault {
  GrammarFaultKind kind;
  std::string nonterminal;
  int line;  // of the use for an undefined nonterminal, else of the definition; 0 if unknown
};

// False for the faults that are only warnings: no draw ever meets them.
bool isError(const GrammarFault &fault);

// Every fault of `grammar`, ordered by line, the missing "<start>" first. A nonterminal
// that is used but not defined or that has no alternatives stops a draw rather than
// running it away, so it counts as finishing where it is used. Without "<start>",
// nothing is reported as unreachable.
std::vector<GrammarFault> checkGrammar(const Grammar &grammar);

// The fault as a line of a report on the file `fileName`, without the newline:
// the file's name, the line when known, "error" or "warning", and what is wrong.
std::string describeFault(const std::string &fileName, const GrammarFault &fault);

#endif  // GRAMMAR_GRAMMAR_CHECK_H_
