// One alternative of a grammar definition: the words and nonterminal references
// that replace the nonterminal, in order.
#ifndef GRAMMAR_PRODUCTION_H_
#define GRAMMAR_PRODUCTION_H_

#include <istream>
#include <string>
#include <vector>

class Production {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  // Reads whitespace-separated items up to the word ";", then discards the rest of
  // that line. A stream that ends before the ";" leaves the items read so far.
  explicit Production(std::istream &infile);

  // A production holding a copy of `phrases`.
  explicit Production(const std::vector<std::string> &phrases);

  const_iterator begin() const { return phrases.begin(); }
  const_iterator end() const { return phrases.end(); }

 private:
  std::vector<std::string> phrases;
};

#endif  // GRAMMAR_PRODUCTION_H_
