// The breadth-first search of castchain, built to stay fast on a database of
// millions of performers: its queue holds one parent link per performer reached
// instead of a copy of a whole chain, performers and films are marked used in
// per-search bitmaps indexed by record offset, and credit and cast lists are
// followed by offset instead of through name and title lookups. A search that
// grows large, on lists that agree, finds the performers and films on the
// shortest chains by growing from both ends (records/chain-corridor) and then
// searches over them alone. Nothing outlives one search.
//
// It finds the very chain of the plain search over chains on every data file
// whose offset tables are in ascending key order, as the format requires
// (records/record-identity trusts them to be): it starts from the performer with fewer films (from
// `source` on equal counts), tries films in credit-list order and performers in cast-list order,
// recognises the target when a chain is extended, and extends only chains of at most
// `kMaxDegreeOfSeparation` links. Every record it reaches is taken as what the lookups would give
// for its name or its title and year (records/record-identity): performers with equal names are one
// performer, films with equal titles and years one film, a film whose lookup fails has nobody in it
// and a performer whose lookup fails has no films.
#ifndef MOVIES_RECORDS_CHAIN_SEARCH_H_
#define MOVIES_RECORDS_CHAIN_SEARCH_H_

#include <stddef.h>

#include <ostream>
#include <string>

#include "movies/path.h"
#include "movies/records/movie-records.h"

inline constexpr int kMaxDegreeOfSeparation = 6;
// Performers queued before the search turns to growing from both ends, when the
// lists allow (findShortestChain): about as many lookups as a few milliseconds
// buy, well before the one-ended search would mark the tables.
inline constexpr size_t kQueuedBeforeBothEnds = 5000;

// Fills `chain` with a shortest chain that leads from `source` to `dest`, in that
// order, and returns true; returns false, leaving `chain` alone, when no chain of
// at most kMaxDegreeOfSeparation + 1 links exists or a name has no record.
bool findShortestChain(const MovieRecords &records, const std::string &source,
                       const std::string &dest, path *chain);

// What castchain prints for the pair: an empty line, the chain and an empty
// line, or an empty line, "No path between those two people could be found."
// and two empty lines.
void printShortestChain(const MovieRecords &records, const std::string &source,
                        const std::string &dest, std::ostream &out);

#endif  // MOVIES_RECORDS_CHAIN_SEARCH_H_
