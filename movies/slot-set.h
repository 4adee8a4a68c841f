// A set of record slots (MovieRecords::actorSlot, movieSlot) kept as one bit
// each: what a search has already used, for the length of one search.
#ifndef MOVIES_SLOT_SET_H_
#define MOVIES_SLOT_SET_H_

#include <stdint.h>

#include <vector>

class SlotSet {
 public:
  // An empty set of slots below `slots`.
  explicit SlotSet(uint32_t slots) : words_(slots / 64 + 1, 0) {}

  // Adds `slot`; returns false when it was in the set already.
  bool insert(uint32_t slot) {
    uint64_t bit = uint64_t{1} << (slot % 64);
    if (words_[slot / 64] & bit) return false;
    words_[slot / 64] |= bit;
    return true;
  }

 private:
  std::vector<uint64_t> words_;
};

#endif  // MOVIES_SLOT_SET_H_
