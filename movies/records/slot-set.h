// A set of record slots (MovieRecords::actorSlot, movieSlot) kept as one bit
// each: what a search has already used, or the records a table lists, for the
// length of one search.
#ifndef MOVIES_RECORDS_SLOT_SET_H_
#define MOVIES_RECORDS_SLOT_SET_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>

#include "support/assertion.h"

class SlotSet {
 public:
  // An empty set of slots below `slots`. Mapped rather than a zero-filled
  // vector: the set takes fresh zero pages from the system, so pages that stay
  // empty are never touched.
  explicit SlotSet(uint32_t slots)
      : numWords_(slots / 64 + 1),
        bytes_(size_t{numWords_} * sizeof(uint64_t)),
        words_(static_cast<uint64_t *>(
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    ASSERT(words_ != MAP_FAILED);
  }
  ~SlotSet() { munmap(words_, bytes_); }
  SlotSet(const SlotSet &) = delete;
  SlotSet &operator=(const SlotSet &) = delete;

  // Maps every page of the set at once: cheaper than a fault per page when most
  // of them will be written. A system without the request only loses the gain.
  void prefault() {
#ifdef MADV_POPULATE_WRITE
    uintptr_t start = (reinterpret_cast<uintptr_t>(words_) + kPageBytes - 1) & ~(kPageBytes - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(words_ + numWords_) & ~(kPageBytes - 1);
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#endif
  }

  // Adds `slot`; returns false when it was in the set already.
  bool insert(uint32_t slot) {
    uint64_t bit = uint64_t{1} << (slot % 64);
    uint64_t &word = words_[slot / 64];
    if (word & bit) return false;
    word |= bit;
    return true;
  }

  // Hints that the bits of `slot` will be read soon.
  __attribute__((always_inline)) void prefetch(uint32_t slot) const {
    if (slot / 64 < numWords_) __builtin_prefetch(&words_[slot / 64]);
  }

  void erase(uint32_t slot) { words_[slot / 64] &= ~(uint64_t{1} << (slot % 64)); }

  bool contains(uint32_t slot) const { return words_[slot / 64] >> (slot % 64) & 1; }

  // The smallest slot in the set that is at least `slot`, or -1.
  int64_t firstFrom(uint32_t slot) const {
    uint32_t word = slot / 64;
    if (word >= numWords_) return -1;
    uint64_t bits = words_[word] & (~uint64_t{0} << (slot % 64));
    while (bits == 0) {
      if (++word == numWords_) return -1;
      bits = words_[word];
    }
    return int64_t{word} * 64 + __builtin_ctzll(bits);
  }

  // The largest slot in the set that is below `slot`, or -1.
  int64_t lastBefore(uint32_t slot) const {
    if (slot > numWords_ * 64) slot = numWords_ * 64;
    if (slot == 0) return -1;
    uint32_t word = (slot - 1) / 64;
    uint32_t kept = slot - word * 64;  // bits of this word below `slot`: 1 to 64
    uint64_t bits = words_[word] & (~uint64_t{0} >> (64 - kept));
    while (bits == 0) {
      if (word-- == 0) return -1;
      bits = words_[word];
    }
    return int64_t{word} * 64 + 63 - __builtin_clzll(bits);
  }

 private:
  static const uintptr_t kPageBytes = 4096;

  uint32_t numWords_;
  size_t bytes_;
  uint64_t *words_;
};

#endif  // MOVIES_RECORDS_SLOT_SET_H_
