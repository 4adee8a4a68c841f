// The text form of a credits list: one credit a line, performer TAB title TAB
// year; a line with only a performer declares one who may have no films; blank
// lines and lines that begin with "#" are skipped.
#ifndef MOVIES_CASTDB_CREDIT_LIST_H_
#define MOVIES_CASTDB_CREDIT_LIST_H_

#include <istream>
#include <string>

#include "movies/castdb/movie-credits.h"

// Adds every credit of `in` to `credits`. Returns false at the first bad line with
// `problem` set to "<sourceName>:<line number>: <what is wrong>", or to
// "<sourceName>: cannot be read" when reading fails.
bool readCreditList(std::istream &in, const std::string &sourceName, MovieCredits *credits,
                    std::string *problem);

#endif  // MOVIES_CASTDB_CREDIT_LIST_H_
