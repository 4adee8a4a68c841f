// The co-stars of one performer, gathered by record offset for castlist: how
// many other performers share a film with them, and those that a shortened list
// shows, in name order, with the number of films shared. Only the shown
// co-stars' names are read, so a performer with thousands of films costs a walk
// over their casts rather than a map of every name.
#ifndef MOVIES_RECORDS_COSTAR_TALLY_H_
#define MOVIES_RECORDS_COSTAR_TALLY_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "movies/records/movie-records.h"

struct Costar {
  int32_t actorOffset;
  int32_t sharedFilms;  // distinct films shared with the performer
};

struct CostarTally {
  size_t count;  // all other performers who share a film with the performer
  size_t numAtEachEnd;
  // In name order: every co-star when there are at most 2 * numAtEachEnd,
  // otherwise the first and the last numAtEachEnd.
  std::vector<Costar> shown;

  // The co-star at `position` of the whole list in name order; only positions
  // in `shown` may be asked for.
  const Costar &at(size_t position) const {
    return shown[position < numAtEachEnd ? position : position - (count - shown.size())];
  }
};

// Tallies the co-stars of the performer at `actorOffset`. A film listed twice in
// the credits, or a co-star listed twice in one cast, counts once; the performer
// is never their own co-star.
CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd);

#endif  // MOVIES_RECORDS_COSTAR_TALLY_H_
