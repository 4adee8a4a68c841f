// The work of castlist and castchain done the plain way, as the programs' design
// describes it, over the lookups of imdb (getCredits, getCast): an ordered set
// of films and a map of co-stars by name, a queue of whole chains. Test-only:
// the judge that the fast code (records/performer-listing, records/chain-search)
// must agree with, byte for byte, on every data file whose tables are in key
// order.
#ifndef MOVIES_TESTING_LITERAL_PROGRAMS_H_
#define MOVIES_TESTING_LITERAL_PROGRAMS_H_

#include <string>

#include "movies/imdb.h"

// What castlist prints for the query `player` (one query), with each
// pause written as its prompt "[Press enter to continue]" and nothing read.
std::string literalCastlistAnswer(const imdb &db, const std::string &player);

// What castchain prints for the pair (generateShortestPath): an empty
// line, the chain and an empty line, or the "No path" block.
std::string literalCastchainAnswer(const imdb &db, std::string source, std::string dest);

#endif  // MOVIES_TESTING_LITERAL_PROGRAMS_H_
