// The co-stars of one performer, gathered by record offset for castlist: how
// many other performers share a film with them, and those that a shortened list
// shows, in name order, with the number of films shared. Each distinct cast
// entry is resolved once, in offset order, to the record its name's lookup finds
// (records/record-identity), and no map of names is built: a performer with
// thousands of films costs a walk over their casts and one over their co-stars'
// records.
#ifndef MOVIES_RECORDS_COSTAR_TALLY_H_
#define MOVIES_RECORDS_COSTAR_TALLY_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "movies/records/movie-records.h"
#include "movies/records/record-identity.h"

struct Costar {
  int32_t actorOffset;  // a record bearing the co-star's name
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

// Tallies the co-stars of the performer at `actorOffset`, the record that
// getCredits of their name reads, as castlist has them: the casts are those that
// getCast gives for the films of the credit list (a film whose lookup fails has
// nobody in it), co-stars are told apart by name, and a film counts once per
// co-star however often it is listed or the co-star is in its cast. Nobody with
// the performer's name is a co-star. `schedule` is RecordIdentity's: castlist
// leaves out reading the tables whole (IdentitySchedule::scaledTo(records,
// false)), as the co-stars are resolved in file order anyway.
CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd,
                         const IdentitySchedule &schedule);

#endif  // MOVIES_RECORDS_COSTAR_TALLY_H_
