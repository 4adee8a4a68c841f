/*
 * Reads one brace-enclosed grammar definition from a stream and draws among its alternatives. The
 * constructor skips to '{', takes the nonterminal as one whitespace-delimited word, drops the rest
 * of that line, then reads Productions while the next character is not '}'.
 */
#include "grammar/definition.h"

#include <limits>

#include "grammar/line-counting-buffer.h"
#include "grammar/random.h"

static const std::streamsize kWholeStream = std::numeric_limits<std::streamsize>::max();

Definition::Definition() : line(0), braceLine(0), complete(true) {}

Definition::Definition(std::istream &infile) : line(0), braceLine(0), complete(false) {
  const LineCountingBuffer *lineCounter = lineCounterOf(infile);
  infile.ignore(kWholeStream, '{');
  if (lineCounter != nullptr) braceLine = lineCounter->currentLine();
  infile >> nonterminal;
  if (lineCounter != nullptr) line = lineCounter->currentLine();
  infile.ignore(kWholeStream, '\n');
  // Only a "}" that starts a line ends the definition; anywhere else it is an item.
  for (int next = infile.peek(); next != '}'; next = infile.peek()) {
    // Reaching the end first returns with complete still false, and isComplete reports that.
    if (next == std::istream::traits_type::eof()) return;
    possibleExpansions.push_back(Production(infile));
  }
  infile.ignore(kWholeStream, '}');
  complete = true;
}

const Production &Definition::getRandomProduction() const {
  int randomIndex = RandomGenerator::forThisRun().getRandomInteger(
      0, static_cast<int>(possibleExpansions.size()) - 1);
  return possibleExpansions[randomIndex];
}
