// The performers and films that lie on the shortest chains between two
// performers, found by growing a search from each end until they meet. Only
// for data files whose lists agree (MovieRecords::listsAgree): then a record
// reached by offset is its own lookup's answer and every link between a
// performer and a film can be followed from either side.
#ifndef MOVIES_RECORDS_CHAIN_CORRIDOR_H_
#define MOVIES_RECORDS_CHAIN_CORRIDOR_H_

#include <stdint.h>

#include "movies/records/movie-records.h"
#include "movies/records/slot-set.h"

class ShortestChainCorridor {
 public:
  explicit ShortestChainCorridor(const MovieRecords &records);

  // Marks the performers and films on the shortest chains from `start` to
  // `target` and returns true; false when no chain of at most `maxLinks` links
  // exists. Call once.
  bool mark(int32_t start, int32_t target, int maxLinks);

  // What mark() marked, by actorSlot and movieSlot.
  const SlotSet &performers() const { return performers_; }
  const SlotSet &films() const { return films_; }

 private:
  const MovieRecords &records_;
  SlotSet performers_, films_;
};

#endif  // MOVIES_RECORDS_CHAIN_CORRIDOR_H_
