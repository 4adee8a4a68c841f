// Imports the public film dataset's tab-separated files (name.basics,
// title.basics, title.principals; gzip-compressed or plain) into a MovieCredits,
// keeping in memory only the chosen titles, the chosen credits and the names of
// the performers in them.
#ifndef MOVIES_CASTDB_TITLE_IMPORT_H_
#define MOVIES_CASTDB_TITLE_IMPORT_H_

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "movies/castdb/movie-credits.h"
#include "movies/records/movie-data-format.h"

struct ImportFiles {
  std::string names;       // name.basics
  std::string titles;      // title.basics
  std::string principals;  // title.principals
};

struct ImportOptions {
  std::vector<std::string> titleTypes{"movie"};
  std::vector<std::string> categories{"actor", "actress"};
  bool includeAdult = false;
  int longestList = kLongestList;  // most films per performer and cast per film
  FILE *progress = nullptr;        // where the rows-read lines go, if anywhere
  uint64_t progressEvery = 1000000;
};

// True when every title type and credit category of `options` is one the
// dataset's files use; otherwise false with `problem` naming the first that is
// not and listing those that are. Case counts: the files write "tvMovie".
bool knownChoices(const ImportOptions &options, std::string *problem);

// What an import wrote and what it left out, and why.
struct ImportSummary {
  uint64_t performers = 0;
  uint64_t films = 0;
  uint64_t credits = 0;
  uint64_t trimmedTexts = 0;  // names and titles written without blanks at either end
  uint64_t titlesWithoutYear = 0;
  uint64_t titlesOutsideYears = 0;  // outside 1772 to 2027
  uint64_t adultTitles = 0;
  uint64_t titlesWithoutCredits = 0;  // chosen, but no credit of a chosen category
  uint64_t creditsWithoutName = 0;    // performer missing from name.basics, or unnamed
  uint64_t repeatedCredits = 0;       // the same performer twice in one film
  uint64_t creditsOverLimit = 0;
  std::vector<std::string> limitNotes;  // which films and performers were cut
  uint64_t unreadableRows = 0;
  // "<file>:<line>: <problem>" for the first kMaxRowNotes rows that could not be read.
  std::vector<std::string> unreadableRowNotes;
  static const size_t kMaxRowNotes = 10;
};

// Reads the three files into `credits` (which starts empty): a film per chosen
// title with a year in 1772 to 2027 and at least one chosen credit, its cast in
// `ordering` order, each performer's films by year then title, shared names and
// shared titles of one year numbered "(II)", "(III)"... by nconst and tconst.
// Names and titles are stored without blanks at either end, as nobody could type
// them at a prompt; namesakes are numbered after that. Rows that cannot be read
// are skipped, counted and the first ones noted with their line, among them a
// name or title longer than kLongestText. Returns false with `problem` set when
// a file cannot be read through (a line that is not UTF-8 ends it) or does not
// start with the expected header.
bool importTitles(const ImportFiles &files, const ImportOptions &options, MovieCredits *credits,
                  ImportSummary *summary, std::string *problem);

#endif  // MOVIES_CASTDB_TITLE_IMPORT_H_
