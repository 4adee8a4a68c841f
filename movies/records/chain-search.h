// The breadth-first search of castchain, built to stay fast on a database of
// millions of performers: its queue holds one parent link per performer reached
// instead of a copy of a whole chain, performers and films are marked used in
// per-search bitmaps indexed by record offset, and credit and cast lists are
// followed by offset instead of through name and title lookups. Nothing outlives
// one search.
//
// It finds the very chain of the plain search over chains: it starts from the
// performer with fewer films (from `source` on equal counts), tries films in
// credit-list order and performers in cast-list order, recognises the target
// when a chain is extended, and extends only chains of at most
// `kMaxDegreeOfSeparation` links.
#ifndef MOVIES_RECORDS_CHAIN_SEARCH_H_
#define MOVIES_RECORDS_CHAIN_SEARCH_H_

#include <string>

#include "movies/path.h"
#include "movies/records/movie-records.h"

inline constexpr int kMaxDegreeOfSeparation = 6;

// Fills `chain` with a shortest chain that leads from `source` to `dest`, in that
// order, and returns true; returns false, leaving `chain` alone, when no chain of
// at most kMaxDegreeOfSeparation + 1 links exists or a name has no record.
bool findShortestChain(const MovieRecords &records, const std::string &source,
                       const std::string &dest, path *chain);

#endif  // MOVIES_RECORDS_CHAIN_SEARCH_H_
