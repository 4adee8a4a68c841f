#include "grammar/grammar.h"

#include <ctype.h>

#include <limits>

#include "grammar/line-counting-buffer.h"

// Skips the commentary up to the next "{" and puts the brace back; false when the
// stream ends first. With `notes`, notes the braces the commentary holds.
static bool skipCommentary(std::istream &infile, ReadingNotes *notes) {
  if (notes == nullptr) {
    infile.ignore(std::numeric_limits<std::streamsize>::max(), '{');
    if (infile.eof()) return false;
    infile.putback('{');
    return true;
  }
  const LineCountingBuffer *lineCounter = lineCounterOf(infile);
  auto line = [&] { return lineCounter != nullptr ? lineCounter->currentLine() : 0; };
  bool textBefore = false;  // on the current line
  for (int next = infile.get(); next != std::istream::traits_type::eof(); next = infile.get()) {
    if (next == '{') {
      if (textBefore) notes->openingsAfterText.insert(line());
      infile.putback('{');
      return true;
    }
    if (next == '}') notes->commentaryClosingBraces.push_back(line());
    if (next == '\n') {
      textBefore = false;
    } else if (!isspace(next)) {
      textBefore = true;
    }
  }
  return false;
}

bool readGrammar(std::istream &infile, Grammar &grammar, Definition &unfinished,
                 ReadingNotes *notes) {
  while (skipCommentary(infile, notes)) {
    Definition definition(infile);
    if (!definition.isComplete()) {
      unfinished = definition;
      return false;
    }
    auto [entry, isNew] = grammar.try_emplace(definition.getNonterminal());
    if (!isNew && notes != nullptr) notes->replaced.push_back(entry->second);
    entry->second = definition;
  }
  return true;
}
