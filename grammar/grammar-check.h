// Faults of a grammar found before any sentence is drawn from it: the ones that
// would stop a draw sooner or later, braces and semicolons that the reader takes
// otherwise than the writer meant, text it drops, definitions it replaces, and
// definitions that no draw can reach. Every check takes time linear in the grammar,
// up to a logarithmic factor.
#ifndef GRAMMAR_GRAMMAR_CHECK_H_
#define GRAMMAR_GRAMMAR_CHECK_H_

#include <string>
#include <vector>

#include "grammar/grammar.h"

enum class GrammarFaultKind {
  kClosingBraceReadAsWord,    // a "}" not at the start of its line, or after a blank line
  kOpeningBraceReadAsWord,    // a "{" met before the definition around it has ended
  kProductionRunsOn,          // a production without its ";" runs into the next definition
  kProductionUnfinished,      // a production without its ";" runs to the end of the file
  kDefinitionUnfinished,      // no "}" at the start of a line ends the last definition
  kMissingStart,              // there is no definition of "<start>"
  kUndefinedNonterminal,      // a production uses a nonterminal that has no definition
  kGluedNonterminal,          // a word holds a nonterminal and more; only a warning
  kNoProductions,             // a definition has no alternative to choose
  kNeverFinishes,             // every alternative of a definition leads into an endless expansion
  kUnreachable,               // no sentence from "<start>" meets the definition; only a warning
  kOpeningBraceInCommentary,  // a "{" after other text on its line opens a definition; a warning
  kCommentaryBraceRunsOn,     // such a "{" opens a definition that swallows the text after it
  kClosingBraceInCommentary,  // a "}" outside every definition; only a warning
  kTextAfterSemicolon,        // text after a production's ";" on its line; only a warning
  kGluedSemicolon,  // a word ends its line in a glued ";", and the production runs on; a warning
  kDefinedAgain,    // a later definition of the nonterminal replaces this one; only a warning
};

struct GrammarFault {
  GrammarFaultKind kind;
  std::string nonterminal;  // the word itself for kGluedNonterminal and kGluedSemicolon, the
                            // text dropped for kTextAfterSemicolon
  int line;           // of the word, brace or production's start where one is at fault, else of the
                      // definition; 0 if unknown
  int laterLine = 0;  // for kDefinedAgain, the line of the definition that a draw uses
};

// False for the faults that are only warnings: no draw ever fails because of them.
bool isError(const GrammarFault &fault);

// Every fault of `grammar`, and of `unfinished`, the definition the file ended inside
// (null when it ended outside one), and of what the reader noted in `notes`, ordered
// by line, the missing "<start>" first.
// A nonterminal that is used but not defined or that has no alternatives stops a
// draw rather than running it away, so it counts as finishing where it is used.
// Without "<start>", nothing is reported as unreachable. The text the reader takes
// into a production after a misplaced brace or a missing ";" yields no faults of its
// own, nor do the definitions lost in it. Definitions replaced by a namesake are
// only reported as replaced.
std::vector<GrammarFault> checkGrammar(const Grammar &grammar, const Definition *unfinished,
                                       const ReadingNotes &notes);

// The fault as a line of a report on the file `fileName`, without the newline:
// the file's name, the line when known, "error" or "warning", and what is wrong.
std::string describeFault(const std::string &fileName, const GrammarFault &fault);

#endif  // GRAMMAR_GRAMMAR_CHECK_H_
