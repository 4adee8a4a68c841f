// The seam through which tests set the steps of castchain's search: the same
// search as findShortestChain and printShortestChain, with its RecordIdentity
// on a schedule of the test's and its turn to both ends after a number of
// queued performers of the test's, so that small files reach the paths that
// the programs take only on large ones.
#ifndef MOVIES_RECORDS_CHAIN_SEARCH_TESTING_H_
#define MOVIES_RECORDS_CHAIN_SEARCH_TESTING_H_

#include <stddef.h>

#include <ostream>
#include <string>

#include "movies/path.h"
#include "movies/records/movie-records.h"
#include "movies/records/record-identity.h"

struct ChainSearchSteps {
  IdentitySchedule identity;
  size_t
      queuedBeforeBothEnds;  // SIZE_MAX: never from both ends unless the lists are noted to agree
};

// findShortestChain taking `steps`.
bool findShortestChainInSteps(const MovieRecords &records, const std::string &source,
                              const std::string &dest, path *chain, const ChainSearchSteps &steps);

// printShortestChain taking `steps`.
void printShortestChainInSteps(const MovieRecords &records, const std::string &source,
                               const std::string &dest, std::ostream &out,
                               const ChainSearchSteps &steps);

#endif  // MOVIES_RECORDS_CHAIN_SEARCH_TESTING_H_
