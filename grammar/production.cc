#include "grammar/production.h"

#include <limits>

#include "grammar/line-counting-buffer.h"

Production::Production(std::istream &infile) : complete(false) {
  const LineCountingBuffer *lineCounter = lineCounterOf(infile);
  std::string word;
  while (infile >> word) {
    if (word == ";") {
      complete = true;
      break;
    }
    phrases.push_back(word);
    // The word's last character has just been read, so this is the word's line.
    if (lineCounter != nullptr) lines.push_back(lineCounter->currentLine());
  }
  infile.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

Production::Production(const std::vector<std::string> &phrases)
    : phrases(phrases), complete(true) {}

int Production::lineOf(const_iterator item) const {
  size_t index = static_cast<size_t>(item - phrases.begin());
  return index < lines.size() ? lines[index] : 0;
}
