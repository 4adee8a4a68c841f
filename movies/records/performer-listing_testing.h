// The seam through which tests set the steps of castlist's listing: the same
// listing as listAllMoviesAndCostars, with its RecordIdentity on `schedule`, so
// that a test reaches the paths that the programs' schedule takes only on
// large files.
#ifndef MOVIES_RECORDS_PERFORMER_LISTING_TESTING_H_
#define MOVIES_RECORDS_PERFORMER_LISTING_TESTING_H_

#include <functional>
#include <ostream>
#include <string>

#include "movies/records/movie-records.h"
#include "movies/records/record-identity.h"

// listAllMoviesAndCostars with the co-stars resolved on `schedule`.
void listAllMoviesAndCostarsOnSchedule(const std::string &player, const MovieRecords &records,
                                       std::ostream &out, const std::function<void()> &pause,
                                       const IdentitySchedule &schedule);

#endif  // MOVIES_RECORDS_PERFORMER_LISTING_TESTING_H_
