// The text form of a credits list: one credit a line, performer TAB title TAB
// year; a line with only a performer declares one who may have no films; blank
// lines and lines that begin with "#" are skipped.
#ifndef MOVIES_CASTDB_CREDIT_LIST_H_
#define MOVIES_CASTDB_CREDIT_LIST_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "movies/castdb/movie-credits.h"

// The longest line a list can hold: a name and a title at their bound, two tabs
// and a year.
inline constexpr size_t kLongestCreditLine = 2 * kLongestText + 6;

// Adds every credit of the list at `path` (plain or gzip-compressed) to
// `credits`. Returns false when a line is bad or the list cannot
// be read through, with `problems` holding one line each: the first ten bad
// lines as "<path>:<line number>: <what is wrong>", "and <n> more bad lines"
// for the rest, and last what ended the reading early, if anything did.
bool readCreditList(const std::string &path, MovieCredits *credits,
                    std::vector<std::string> *problems);

#endif  // MOVIES_CASTDB_CREDIT_LIST_H_
