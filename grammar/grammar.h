// A grammar file read into memory: every definition under its nonterminal.
#ifndef GRAMMAR_GRAMMAR_H_
#define GRAMMAR_GRAMMAR_H_

#include <istream>
#include <map>
#include <string>

#include "grammar/definition.h"

using Grammar = std::map<std::string, Definition>;

// Reads every definition from `infile` into `grammar`; text outside braces is
// commentary, and a later definition of a nonterminal replaces the earlier one.
// Returns false when the stream ends inside a definition: reading stops there and
// `unfinished` holds that definition as far as it was read (its nonterminal empty if
// even its name is missing).
bool readGrammar(std::istream &infile, Grammar &grammar, Definition &unfinished);

#endif  // GRAMMAR_GRAMMAR_H_
