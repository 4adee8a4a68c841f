#include "grammar/production.h"

#include <limits>

#include "grammar/line-counting-buffer.h"

static const char kBlanks[] = " \t\r\v\f";

// Reads the rest of the current line, up to its newline, and returns it without
// the blanks around it.
static std::string takeRestOfLine(std::istream &infile) {
  std::string rest;
  for (int next = infile.peek(); next != std::istream::traits_type::eof() && next != '\n';
       next = infile.peek()) {
    rest.push_back(static_cast<char>(infile.get()));
  }
  size_t first = rest.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return rest.substr(first, rest.find_last_not_of(kBlanks) - first + 1);
}

Production::Production(std::istream &infile) : complete(false), endLine(0) {
  const LineCountingBuffer *lineCounter = lineCounterOf(infile);
  std::string word;
  while (infile >> word) {
    if (word == ";") {
      complete = true;
      if (lineCounter != nullptr) {
        endLine = lineCounter->currentLine();
        ignoredText = takeRestOfLine(infile);
      }
      break;
    }
    phrases.push_back(word);
    // The word's last character has just been read, so this is the word's line.
    if (lineCounter != nullptr) lines.push_back(lineCounter->currentLine());
  }
  infile.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

Production::Production(const std::vector<std::string> &phrases)
    : phrases(phrases), complete(true), endLine(0) {}

int Production::lineOf(const_iterator item) const {
  size_t index = static_cast<size_t>(item - phrases.begin());
  return index < lines.size() ? lines[index] : 0;
}
