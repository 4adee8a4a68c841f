#include "movies/records/chain-corridor.h"

#include <algorithm>
#include <vector>

// The searches run over performers and films alike, a film being a step
// between two performers: a chain of n links is 2n steps, and a level of
// either search holds performers at even steps from its end and films at odd
// ones. Each growth adds one level to the end whose next level costs fewer
// list entries to read, so the searches meet through a film without reading
// the casts of the far side's films, the costliest step of all. The cost is
// told without reading the records, from the average list of each kind: the
// files hold as many credits as cast entries, so a film's cast is on average
// as much longer than a performer's credit list as there are more performers
// than films.

namespace {

// The step at which each record was met by one end's search, by record: a
// hash table over offsets, sized to what the search meets rather than to the
// files. A record's key is its offset, plus one for a film: records start at
// multiples of 4, which the lists' agreement has checked.
class StepMap {
 public:
  StepMap() : slots_(size_t{1} << kFirstBits, Slot{kEmpty, 0}), shift_(64 - kFirstBits) {}

  // Adds the record at `step`; false when it was met before.
  bool insert(uint32_t key, int step) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot &slot = slots_[indexOf(key)];
    if (slot.key == key) return false;
    slot = {key, step};
    used_++;
    return true;
  }

  // The step at which the record was met, or -1.
  int stepOf(uint32_t key) const {
    const Slot &slot = slots_[indexOf(key)];
    return slot.key == key ? slot.step : -1;
  }

 private:
  static const uint32_t kEmpty = UINT32_MAX;  // no record's key: offsets lie below 2^31
  static const int kFirstBits = 10;
  struct Slot {
    uint32_t key;
    int step;
  };

  // Where the key lies, or the empty slot where it would go.
  size_t indexOf(uint32_t key) const {
    size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>((key * uint64_t{0x9e3779b97f4a7c15}) >> shift_);
    while (slots_[at].key != key && slots_[at].key != kEmpty) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    shift_--;
    for (const Slot &slot : old) {
      if (slot.key != kEmpty) slots_[indexOf(slot.key)] = slot;
    }
  }

  std::vector<Slot> slots_;
  int shift_;  // 64 minus log2 of the table's size: the hash's top bits index it
  size_t used_ = 0;
};

uint32_t keyOf(int32_t offset, bool film) { return static_cast<uint32_t>(offset) | film; }

bool isFilmStep(int step) { return step % 2 == 1; }

const size_t kLookAhead = 8;  // frontier records fetched ahead

// One end's search: the records met, by step.
class Side {
 public:
  Side(const MovieRecords &records, int32_t end)
      : records_(records),
        performerWeight_(records.movieCount()),
        filmWeight_(records.actorCount()) {
    steps_.push_back({end});
    met_.insert(keyOf(end, false), 0);
  }

  int depth() const { return static_cast<int>(steps_.size()) - 1; }
  const std::vector<int32_t> &step(int k) const { return steps_[k]; }
  // In proportion to the list entries that growing reads.
  uint64_t nextCost() const { return steps_.back().size() * weight(isFilmStep(depth())); }
  // The step at which the record was met, or -1.
  int stepOf(int32_t offset, bool film) const { return met_.stepOf(keyOf(offset, film)); }

  // Adds the records linked to the last step's as the next step; false when
  // there are none.
  bool grow() {
    const int next = depth() + 1;
    const bool toFilms = isFilmStep(next);
    std::vector<int32_t> reached;
    const std::vector<int32_t> &frontier = steps_.back();
    for (size_t at = 0; at < frontier.size(); at++) {
      // The frontier is read in order: ask early for the records a few on.
      if (at + kLookAhead < frontier.size()) prefetch(frontier[at + kLookAhead], !toFilms);
      MovieRecords::List links = linksOf(frontier[at], !toFilms);
      for (int32_t i = 0; i < links.size(); i++) {
        int32_t linked = links[i];
        if (!met_.insert(keyOf(linked, toFilms), next)) continue;
        reached.push_back(linked);
      }
    }
    if (reached.empty()) return false;
    steps_.push_back(std::move(reached));
    return true;
  }

  // The records at step `k` linked to one of `linked`, records of the other
  // kind. Read from whichever side has the fewer list entries to read.
  std::vector<int32_t> linkedAt(const std::vector<int32_t> &linked, int k) const {
    const bool films = isFilmStep(k);
    const std::vector<int32_t> &candidates = steps_[k];
    std::vector<int32_t> found;
    if (candidates.size() * weight(films) < linked.size() * weight(!films)) {
      StepMap wanted;
      for (int32_t record : linked) wanted.insert(keyOf(record, !films), 0);
      for (size_t at = 0; at < candidates.size(); at++) {
        if (at + kLookAhead < candidates.size()) prefetch(candidates[at + kLookAhead], films);
        MovieRecords::List links = linksOf(candidates[at], films);
        for (int32_t i = 0; i < links.size(); i++) {
          if (wanted.stepOf(keyOf(links[i], !films)) >= 0) {
            found.push_back(candidates[at]);
            break;
          }
        }
      }
    } else {
      StepMap seen;
      for (size_t at = 0; at < linked.size(); at++) {
        if (at + kLookAhead < linked.size()) prefetch(linked[at + kLookAhead], !films);
        MovieRecords::List links = linksOf(linked[at], !films);
        for (int32_t i = 0; i < links.size(); i++) {
          int32_t record = links[i];
          if (stepOf(record, films) == k && seen.insert(keyOf(record, films), 0)) {
            found.push_back(record);
          }
        }
      }
    }
    return found;
  }

 private:
  // The films of a performer, or the cast of a film.
  MovieRecords::List linksOf(int32_t record, bool film) const {
    return film ? records_.cast(record) : records_.credits(record);
  }
  // In proportion to a record's list length on average.
  uint64_t weight(bool film) const { return film ? filmWeight_ : performerWeight_; }

  void prefetch(int32_t record, bool film) const {
    if (film) {
      records_.prefetchMovie(record);
    } else {
      records_.prefetchActor(record);
    }
  }

  const MovieRecords &records_;
  std::vector<std::vector<int32_t>> steps_;
  StepMap met_;
  const uint64_t performerWeight_, filmWeight_;
};

}  // namespace

ShortestChainCorridor::ShortestChainCorridor(const MovieRecords &records)
    : records_(records), performers_(records.actorSlots()), films_(records.movieSlots()) {}

// Why the one-ended search restricted to the marked performers and films finds
// its own chain: let d be the chain's length and call a record on-chain when
// its distances from the two ends add up to d. A performer X that meets a
// performer Q one link further from the start through a film is at most one
// link further from the target than Q, so when Q is on-chain X is too, and so
// is the film between them. Hence every on-chain performer that the one-ended
// search queues at level k is met through an on-chain film first tried by an
// on-chain performer at level k - 1; a film first tried by an off-chain
// performer holds only on-chain performers met before, and an off-chain film
// holds no on-chain performer met through it first. Level by level the
// restricted search then queues the on-chain performers in the same order with
// the same parents, and meets the target, which is on-chain, as the whole
// search does. Both walk the same links only because every link can be
// followed from either end, which the lists' agreement certifies.
bool ShortestChainCorridor::mark(int32_t start, int32_t target, int maxLinks) {
  Side forward(records_, start), backward(records_, target);
  int length = start == target ? 0 : -1;  // in steps
  while (length < 0) {
    // No record is met by both: a chain takes more steps than both depths.
    if (forward.depth() + backward.depth() >= 2 * maxLinks) return false;
    Side &growing = forward.nextCost() <= backward.nextCost() ? forward : backward;
    Side &other = &growing == &forward ? backward : forward;
    if (!growing.grow()) return false;
    // Every record met by both now lies at the other's depth: a chain through
    // a nearer one would have been met before.
    bool films = isFilmStep(growing.depth());
    for (int32_t record : growing.step(growing.depth())) {
      if (other.stepOf(record, films) >= 0) {
        length = growing.depth() + other.depth();
        break;
      }
    }
  }
  // Where both distances are known the on-chain records are where the steps
  // meet; nearer either end they are found by walking back from there.
  int first = std::max(0, length - backward.depth()), last = std::min(forward.depth(), length);
  std::vector<std::vector<int32_t>> byStep(length + 1);
  for (int k = first; k <= last; k++) {
    for (int32_t record : forward.step(k)) {
      if (backward.stepOf(record, isFilmStep(k)) == length - k) byStep[k].push_back(record);
    }
  }
  for (int k = first - 1; k >= 0; k--) {
    byStep[k] = forward.linkedAt(byStep[k + 1], k);
  }
  for (int k = last + 1; k <= length; k++) {
    byStep[k] = backward.linkedAt(byStep[k - 1], length - k);
  }
  for (int k = 0; k <= length; k++) {
    for (int32_t record : byStep[k]) {
      if (isFilmStep(k)) {
        films_.insert(records_.movieSlot(record));
      } else {
        performers_.insert(records_.actorSlot(record));
      }
    }
  }
  return true;
}
