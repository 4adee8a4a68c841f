// A grammar file read into memory: every definition under its nonterminal.
#ifndef GRAMMAR_GRAMMAR_H_
#define GRAMMAR_GRAMMAR_H_

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grammar/definition.h"

using Grammar = std::map<std::string, Definition>;

// What the reader passes over or throws away besides the grammar, noted for the
// checker; the lines are those of a LineCountingBuffer, 0 without one.
struct ReadingNotes {
  std::vector<Definition> replaced;  // each definition a later namesake replaced, in file order
  std::vector<int> commentaryClosingBraces;  // the line of each "}" outside every definition
  std::set<int> openingsAfterText;  // lines where a "{" that opens a definition follows other text
};

// Reads every definition from `infile` into `grammar`; text outside braces is
// commentary, and a later definition of a nonterminal replaces the earlier one.
// Returns false when the stream ends inside a definition: reading stops there and
// `unfinished` holds that definition as far as it was read (its nonterminal empty if
// even its name is missing). With `notes`, the commentary is read one character at a
// time and what it holds is noted there, with the definitions replaced; what is read
// stays the same.
bool readGrammar(std::istream &infile, Grammar &grammar, Definition &unfinished,
                 ReadingNotes *notes = nullptr);

#endif  // GRAMMAR_GRAMMAR_H_
