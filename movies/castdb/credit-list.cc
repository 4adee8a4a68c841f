/*
 * Loads a tab-separated credits list into MovieCredits one line at a time through LineReader.
 * Blank lines and lines starting with "#" are skipped; a line with no tab adds a performer, and
 * one with exactly two tabs adds a credit of performer, title and year. Every bad line makes the
 * read fail, but only the first ten are reported with file and line number.
 */
#include "movies/castdb/credit-list.h"

#include <charconv>
#include <string_view>

#include "movies/castdb/counted.h"
#include "movies/castdb/line-reader.h"

// Reads a year written as decimal digits alone; false for anything else.
static bool parseYear(std::string_view text, int *year) {
  // At most four digits, so from_chars cannot overflow an int and its result needs no check;
  // whether the year falls in a storable range is not tested here.
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::from_chars(text.data(), text.data() + text.size(), *year);
  return true;
}

// A blank at either end of a name cannot be seen, and nobody would type it at a
// prompt; such a name is refused rather than stored.
static bool hasNoOuterBlanks(std::string_view text, const char *what, std::string *problem) {
  if (text.empty() || (text.front() != ' ' && text.back() != ' ')) return true;
  *problem = std::string(what) + " \"" + std::string(text) + "\" begins or ends with a blank";
  return false;
}

// Adds the credit or performer of one line that is not skipped.
static bool addLine(std::string_view line, MovieCredits *credits, std::string *problem) {
  // The caller skips empty lines, so back() always has a character to look at.
  if (line.back() == '\r') {
    *problem = "the line ends in a carriage return (CRLF file?)";
    return false;
  }
  size_t firstTab = line.find('\t');
  if (firstTab == std::string_view::npos) {
    return hasNoOuterBlanks(line, "the performer's name", problem) &&
           credits->addPerformer(line, problem);
  }
  size_t secondTab = line.find('\t', firstTab + 1);
  // Only one tab, or a third tab, rejects the line.
  if (secondTab == std::string_view::npos || line.find('\t', secondTab + 1) != line.npos) {
    *problem = "expected performer, title and year separated by single tabs";
    return false;
  }
  std::string_view yearText = line.substr(secondTab + 1);
  int year = 0;
  if (!parseYear(yearText, &year)) {
    *problem = "the year \"" + std::string(yearText) + "\" is not a number in 1772 to 2027";
    return false;
  }
  std::string_view name = line.substr(0, firstTab);
  std::string_view title = line.substr(firstTab + 1, secondTab - firstTab - 1);
  return hasNoOuterBlanks(name, "the performer's name", problem) &&
         hasNoOuterBlanks(title, "the title", problem) &&
         credits->addCredit(name, title, year, problem);
}

bool readCreditList(const std::string &path, MovieCredits *credits,
                    std::vector<std::string> *problems) {
  const size_t kShownBadLines = 10;
  problems->clear();
  LineReader reader(kLongestCreditLine);
  std::string problem;
  if (!reader.open(path, &problem)) {
    problems->push_back(problem);
    return false;
  }
  uint64_t badLines = 0;
  std::string_view line;
  while (reader.nextLine(&line, &problem)) {
    if (line.empty() || line[0] == '#') continue;
    std::string what;
    // Reading goes on after a bad line so one run can report several; with 13 bad lines, ten are
    // listed and then "and 3 more bad lines".
    if (!addLine(line, credits, &what) && ++badLines <= kShownBadLines) {
      problems->push_back(path + ":" + std::to_string(reader.lineNumber()) + ": " + what);
    }
  }
  if (badLines > kShownBadLines) {
    problems->push_back("and " + counted(badLines - kShownBadLines, "more bad line"));
  }
  // A reading error stops the loop and is reported after the line problems.
  if (!problem.empty()) problems->push_back(problem);
  // Any bad line fails the whole list, even though the good lines before and after it were already
  // added to credits.
  return problems->empty();
}
