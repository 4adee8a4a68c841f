#include "grammar/grammar.h"

#include <limits>

bool readGrammar(std::istream &infile, Grammar &grammar, Definition &unfinished) {
  while (true) {
    infile.ignore(std::numeric_limits<std::streamsize>::max(), '{');
    if (infile.eof()) return true;
    infile.putback('{');
    Definition definition(infile);
    if (!definition.isComplete()) {
      unfinished = definition;
      return false;
    }
    grammar[definition.getNonterminal()] = definition;
  }
}
