// A set of record slots (MovieRecords::actorSlot, movieSlot) kept as one bit
// each: what a search has already used, for the length of one search.
#ifndef MOVIES_SLOT_SET_H_
#define MOVIES_SLOT_SET_H_

#include <stdint.h>
#include <stdlib.h>

#include "support/assertion.h"

class SlotSet {
 public:
  // An empty set of slots below `slots`. calloc rather than a zero-filled
  // vector: a large set takes fresh zero pages from the system, so pages that
  // stay empty are never touched.
  explicit SlotSet(uint32_t slots)
      : words_(static_cast<uint64_t *>(calloc(slots / 64 + 1, sizeof(uint64_t)))) {
    ASSERT(words_ != NULL);
  }
  ~SlotSet() { free(words_); }
  SlotSet(const SlotSet &) = delete;
  SlotSet &operator=(const SlotSet &) = delete;

  // Adds `slot`; returns false when it was in the set already.
  bool insert(uint32_t slot) {
    uint64_t bit = uint64_t{1} << (slot % 64);
    if (words_[slot / 64] & bit) return false;
    words_[slot / 64] |= bit;
    return true;
  }

 private:
  uint64_t *words_;
};

#endif  // MOVIES_SLOT_SET_H_
