#include "grammar/production.h"

#include <limits>

Production::Production(std::istream &infile) {
  std::string word;
  while (infile >> word && word != ";") phrases.push_back(word);
  infile.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

Production::Production(const std::vector<std::string> &phrases) : phrases(phrases) {}
