// Faults of a grammar found before any sentence is drawn from it: the ones that
// would stop a draw sooner or later, braces and semicolons that the reader takes
// otherwise than the writer meant, and definitions that no draw can reach.
#ifndef GRAMMAR_GRAMMAR_CHECK_H_
#define GRAMMAR_GRAMMAR_CHECK_H_

#include <string>
#include <vector>

#include "grammar/grammar.h"

enum class GrammarFaultKind {
  kClosingBraceReadAsWord,  // a "}" not at the start of its line, or after a blank line
  kOpeningBraceReadAsWord,  // a "{" met before the definition around it has ended
  kProductionRunsOn,        // a production without its ";" runs into the next definition
  kProductionUnfinished,    // a production without its ";" runs to the end of the file
  kDefinitionUnfinished,    // no "}" at the start of a line ends the last definition
  kMissingStart,            // there is no definition of "<start>"
  kUndefinedNonterminal,    // a production uses a nonterminal that has no definition
  kGluedNonterminal,        // a word holds a nonterminal and more; only a warning
  kNoProductions,           // a definition has no alternative to choose
  kNeverFinishes,           // every alternative of a definition leads into an endless expansion
  kUnreachable,             // no sentence from "<start>" meets the definition; only a warning
};

struct GrammarFault {
  GrammarFaultKind kind;
  std::string nonterminal;  // the word itself for kGluedNonterminal
  int line;  // of the word or the production's start where one is at fault, else of the
             // definition; 0 if unknown
};

// False for the faults that are only warnings: no draw ever fails because of them.
bool isError(const GrammarFault &fault);

// Every fault of `grammar`, and of `unfinished`, the definition the file ended inside
// (null when it ended outside one), ordered by line, the missing "<start>" first.
// A nonterminal that is used but not defined or that has no alternatives stops a
// draw rather than running it away, so it counts as finishing where it is used.
// Without "<start>", nothing is reported as unreachable. The text the reader takes
// into a production after a misplaced brace or a missing ";" yields no faults of its
// own, nor do the definitions lost in it.
std::vector<GrammarFault> checkGrammar(const Grammar &grammar, const Definition *unfinished);

// The fault as a line of a report on the file `fileName`, without the newline:
// the file's name, the line when known, "error" or "warning", and what is wrong.
std::string describeFault(const std::string &fileName, const GrammarFault &fault);

#endif  // GRAMMAR_GRAMMAR_CHECK_H_
