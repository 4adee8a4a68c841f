// A nonterminal and its alternatives, as one brace-enclosed block of a grammar file.
#ifndef GRAMMAR_DEFINITION_H_
#define GRAMMAR_DEFINITION_H_

#include <istream>
#include <string>
#include <vector>

#include "grammar/production.h"

class Definition {
 public:
  // An empty, nameless definition, for the map to fill in.
  Definition();

  // Reads one definition: from the next "{", the nonterminal (the rest of its line
  // is ignored), then productions until a line starts with "}". A stream that ends
  // first stops the reading and leaves isComplete() false. Through a
  // LineCountingBuffer, the line of the nonterminal is noted as well.
  explicit Definition(std::istream &infile);

  const std::string &getNonterminal() const { return nonterminal; }

  // The line of the file on which the nonterminal stands, or 0 when the lines were
  // not counted.
  int getLine() const { return line; }

  // The line of the "{" that opened the definition, or 0 when the lines were not
  // counted.
  int getBraceLine() const { return braceLine; }

  // The alternatives in file order; empty for a definition written without any.
  const std::vector<Production> &getPossibleExpansions() const { return possibleExpansions; }

  // False when the stream ended before the definition's closing brace.
  bool isComplete() const { return complete; }

  // One alternative, each with the same chance; the run's generator is created
  // and seeded on the first call. Asserts there is at least one alternative.
  const Production &getRandomProduction() const;

 private:
  std::string nonterminal;
  int line;
  int braceLine;
  std::vector<Production> possibleExpansions;
  bool complete;
};

#endif  // GRAMMAR_DEFINITION_H_
