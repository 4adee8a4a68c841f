// One alternative of a grammar definition: the words and nonterminal references
// that replace the nonterminal, in order.
#ifndef GRAMMAR_PRODUCTION_H_
#define GRAMMAR_PRODUCTION_H_

#include <stddef.h>

#include <istream>
#include <string>
#include <vector>

class Production {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  // Reads whitespace-separated items up to the word ";", then discards the rest of
  // that line. A stream that ends before the ";" leaves the items read so far and
  // isComplete() false. Through a LineCountingBuffer, the line of each item is noted
  // as well.
  explicit Production(std::istream &infile);

  // A production holding a copy of `phrases`.
  explicit Production(const std::vector<std::string> &phrases);

  const_iterator begin() const { return phrases.begin(); }
  const_iterator end() const { return phrases.end(); }

  // The line of the file on which `item` stands, or 0 when the lines were not counted.
  int lineOf(const_iterator item) const;

  // False when the stream ended before the production's ";".
  bool isComplete() const { return complete; }

  // What the reader discarded after the ";" on its line, without the blanks around
  // it, and that line; noted only through a LineCountingBuffer, else empty and 0.
  const std::string &getIgnoredText() const { return ignoredText; }
  int getEndLine() const { return endLine; }

 private:
  std::vector<std::string> phrases;
  std::vector<int> lines;  // one per item when the lines were counted, else none
  bool complete;
  std::string ignoredText;
  int endLine;
};

#endif  // GRAMMAR_PRODUCTION_H_
