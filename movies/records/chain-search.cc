#include "movies/records/chain-search.h"

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "movies/records/slot-set.h"
#include "support/assertion.h"

namespace {

const uint32_t kNoParent = UINT32_MAX;
const size_t kLookAhead = 4;  // queue entries whose records are fetched ahead

// A performer reached, and how: through a film of the performer at queue
// position `parent`. `actorOffset` is the cast entry that was followed; its name
// is the performer's. The film is not kept: chainTo finds it again, which costs
// a few reads once instead of half as much queue again per performer reached.
struct Reached {
  int32_t actorOffset;
  uint32_t parent;
};

// The film through which the performer at `connecting` (a record that its
// name's lookup reads) reached the cast entry `costar`: the first film of its
// credit list, as getCast gives it, whose cast holds that entry. No film that the
// search followed before it held the entry, or the entry would have been reached
// there.
int32_t filmBetween(const MovieRecords &records, RecordIdentity &identity, int32_t connecting,
                    int32_t costar) {
  MovieRecords::List credits = records.credits(connecting);
  for (int32_t i = 0; i < credits.size(); i++) {
    int32_t movie = identity.movie(credits[i]);
    if (movie < 0) continue;
    MovieRecords::List cast = records.cast(movie);
    for (int32_t j = 0; j < cast.size(); j++) {
      if (cast[j] == costar) return movie;
    }
  }
  ASSERT(false);
  return -1;
}

path chainTo(const MovieRecords &records, RecordIdentity &identity,
             const std::vector<Reached> &queue, size_t last) {
  std::vector<const Reached *> links;
  for (size_t at = last; queue[at].parent != kNoParent; at = queue[at].parent) {
    links.push_back(&queue[at]);
  }
  path chain(records.actorName(queue[0].actorOffset));
  int32_t connecting = queue[0].actorOffset;
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    int32_t movie = filmBetween(records, identity, connecting, (*link)->actorOffset);
    chain.addConnection(records.movie(movie), records.actorName((*link)->actorOffset));
    connecting = identity.actor((*link)->actorOffset);
  }
  return chain;
}

// Tells which cast entries name the target: its own record, its namesakes in
// the table (which follow it there), and records left out of the table that
// bear its name. Until the table is marked every entry met is read and its name
// compared; after, the entries met are compared by offset alone, and a record
// left out of the table is recognised later, by name, when it is resolved or
// found by unmetByNameAfterMarking.
class TargetTest {
 public:
  TargetTest(const MovieRecords &records, const RecordIdentity &identity, int32_t target,
             const std::string &name)
      : records_(records), identity_(identity), target_(target), name_(name) {
    for (uint32_t i = records.actorLowerBound(name) + 1;
         i < records.actorCount() && records.actorNameView(records.actorTableEntry(i)) == name;
         i++) {
      namesakes_.push_back(records.actorTableEntry(i));
    }
  }

  int32_t target() const { return target_; }

  // Whether the cast entry met names the target, as far as it is told on meeting.
  bool met(int32_t actorOffset) {
    if (actorOffset == target_) return true;
    if (!identity_.actorsMarked()) return records_.actorNameView(actorOffset) == name_;
    if (!marked_) {
      marked_ = true;
      firstAfterMarking_ = queued_ - 1;  // this entry's place
    }
    for (int32_t namesake : namesakes_) {
      if (namesake == actorOffset) return true;
    }
    return false;
  }
  // Counts the entries queued, so that those queued after marking are known.
  void queued() { queued_++; }

  // The first entry of the queue from position `from` to before `to` that is a
  // record left out of the table bearing the target's name and was queued after
  // the marking, or `to`.
  size_t leftOutByName(const std::vector<Reached> &queue, size_t from, size_t to) const {
    if (!marked_) return to;
    for (size_t at = std::max(from, firstAfterMarking_); at < to; at++) {
      int32_t actorOffset = queue[at].actorOffset;
      if (!identity_.listedInActorTable(actorOffset) &&
          records_.actorNameView(actorOffset) == name_) {
        return at;
      }
    }
    return to;
  }

 private:
  const MovieRecords &records_;
  const RecordIdentity &identity_;
  int32_t target_;
  std::string name_;
  std::vector<int32_t> namesakes_;
  bool marked_ = false;
  size_t queued_ = 0, firstAfterMarking_ = 0;
};

// Grows searches from both ends of a pair over lists that agree
// (MovieRecords::listsAgree), always the smaller frontier, level by level, and
// marks the performers that lie on some shortest chain between the two.
//
// Why the one-ended search restricted to those performers finds its own chain:
// let d be the chain's length and call a performer on-chain when its distances
// from the two ends add up to d. A performer X that meets a performer Q one link
// further from the start through a film is at most one link further from the
// target than Q, so when Q is on-chain X is too. Hence every on-chain performer
// that the one-ended search queues at level k is met through a film first tried
// by an on-chain performer at level k - 1; a film first tried by an off-chain
// performer holds only on-chain performers met before. Level by level the
// restricted search then queues the on-chain performers in the same order with
// the same parents, and meets the target, which is on-chain, as the whole search
// does. Both walk the same links only because every link can be followed from
// either end, which is what listsAgree certifies.
class ShortestChainCorridor {
 public:
  explicit ShortestChainCorridor(const MovieRecords &records)
      : records_(records), onChain_(records.actorSlots()) {}

  // Marks the performers on the shortest chains from `start` to `target` and
  // returns true; false when no chain of at most kMaxDegreeOfSeparation + 1
  // links exists.
  bool mark(int32_t start, int32_t target) {
    Side forward(records_, start), backward(records_, target);
    int length = forward.levelOf(target) == 0 ? 0 : -1;
    while (length < 0) {
      if (forward.depth() + backward.depth() >= kMaxDegreeOfSeparation + 1) return false;
      Side &growing = forward.frontierSize() <= backward.frontierSize() ? forward : backward;
      Side &other = &growing == &forward ? backward : forward;
      if (!growing.grow()) return false;
      for (int32_t performer : growing.frontier()) {
        int level = other.levelOf(performer);
        if (level >= 0 && (length < 0 || growing.depth() + level < length)) {
          length = growing.depth() + level;
        }
      }
    }
    // Where both distances are known the on-chain performers are where the
    // levels meet; nearer either end they are found by walking back from there.
    int first = std::max(0, length - backward.depth()), last = std::min(forward.depth(), length);
    std::vector<std::vector<int32_t>> byLevel(length + 1);
    for (int k = first; k <= last; k++) {
      for (int32_t performer : forward.level(k)) {
        if (backward.levelOf(performer) == length - k) byLevel[k].push_back(performer);
      }
    }
    for (int k = first - 1; k >= 0; k--) byLevel[k] = linkedAt(byLevel[k + 1], forward, k);
    for (int k = last + 1; k <= length; k++) {
      byLevel[k] = linkedAt(byLevel[k - 1], backward, length - k);
    }
    for (const std::vector<int32_t> &level : byLevel) {
      for (int32_t performer : level) onChain_.insert(records_.actorSlot(performer));
    }
    return true;
  }

  const SlotSet &onChain() const { return onChain_; }

 private:
  // One end's search: the performers met, by level.
  class Side {
   public:
    Side(const MovieRecords &records, int32_t end)
        : records_(records), filmsTried_(records.movieSlots()) {
      levels_.push_back({end});
      metAt_.push_back(std::make_unique<SlotSet>(records.actorSlots()));
      metAt_[0]->insert(records.actorSlot(end));
    }

    int depth() const { return static_cast<int>(levels_.size()) - 1; }
    size_t frontierSize() const { return levels_.back().size(); }
    const std::vector<int32_t> &frontier() const { return levels_.back(); }
    const std::vector<int32_t> &level(int k) const { return levels_[k]; }

    // The level at which the performer was met, or -1.
    int levelOf(int32_t performer) const {
      uint32_t slot = records_.actorSlot(performer);
      for (int k = 0; k <= depth(); k++) {
        if (metAt_[k]->contains(slot)) return k;
      }
      return -1;
    }

    // Adds the level after the frontier; false when it would be empty.
    bool grow() {
      std::vector<int32_t> next;
      auto metNext = std::make_unique<SlotSet>(records_.actorSlots());
      for (int32_t performer : levels_.back()) {
        MovieRecords::List credits = records_.credits(performer);
        for (int32_t i = 0; i < credits.size(); i++) {
          if (!filmsTried_.insert(records_.movieSlot(credits[i]))) continue;
          MovieRecords::List cast = records_.cast(credits[i]);
          for (int32_t j = 0; j < cast.size(); j++) {
            int32_t costar = cast[j];
            if (levelOf(costar) >= 0 || !metNext->insert(records_.actorSlot(costar))) continue;
            next.push_back(costar);
          }
        }
      }
      if (next.empty()) return false;
      levels_.push_back(std::move(next));
      metAt_.push_back(std::move(metNext));
      return true;
    }

   private:
    const MovieRecords &records_;
    SlotSet filmsTried_;
    std::vector<std::vector<int32_t>> levels_;
    std::vector<std::unique_ptr<SlotSet>> metAt_;
  };

  // The performers at level `k` of `side` that share a film with one of `linked`.
  std::vector<int32_t> linkedAt(const std::vector<int32_t> &linked, const Side &side, int k) const {
    std::vector<int32_t> found;
    SlotSet seen(records_.actorSlots());
    for (int32_t performer : linked) {
      MovieRecords::List credits = records_.credits(performer);
      for (int32_t i = 0; i < credits.size(); i++) {
        MovieRecords::List cast = records_.cast(credits[i]);
        for (int32_t j = 0; j < cast.size(); j++) {
          if (side.levelOf(cast[j]) == k && seen.insert(records_.actorSlot(cast[j]))) {
            found.push_back(cast[j]);
          }
        }
      }
    }
    return found;
  }

  const MovieRecords &records_;
  SlotSet onChain_;
};

enum class SearchEnd { kFound, kNoChain, kGrownPastLimit };

// Performers are marked by the offset of each cast entry followed, so no record
// is queued twice; namesakes, which the plain search queues once by name,
// may each be queued. That changes no chain: the first of them comes first out
// of the queue, as the name would, and its films are tried as those of the
// record that getCredits of the name reads; every later namesake then finds all
// those films used and adds nobody. Whether a queued record has a namesake is
// settled when it leaves the queue, next to the read of its credit list, rather
// than when it is met. The target ends the search when its name is first met;
// a record left out of the table that bears it is recognised when it leaves the
// queue, or, when the search ends before, by a look over the queue entries that
// came before the end. Films are resolved when they are met: their records are
// read there anyway. With `onChain`, only the performers it holds are queued;
// the search gives up once it has queued more than `queueLimit` performers.
SearchEnd searchFromOneEnd(const MovieRecords &records, RecordIdentity &identity, int32_t start,
                           TargetTest &isTarget, const SlotSet *onChain, size_t queueLimit,
                           bool searchingInReverse, path *chain) {
  const int32_t target = isTarget.target();
  SlotSet filmsUsed(records.movieSlots()), met(records.actorSlots());
  std::vector<Reached> queue;
  // One entry per performer reached, reserved at once: growing step by step would
  // hold the old and the new queue together. Reserved pages cost nothing until used.
  queue.reserve(records.actorCount());
  queue.push_back({start, kNoParent});
  isTarget.queued();
  met.insert(records.actorSlot(start));
  auto found = [&](size_t last) {
    *chain = chainTo(records, identity, queue, last);
    if (searchingInReverse) chain->reverse();
    return SearchEnd::kFound;
  };
  int links = 0;  // of the chains at queue positions [head, levelEnd)
  size_t levelEnd = 1;
  size_t head = 0;
  for (; head < queue.size(); head++) {
    if (head == levelEnd) {
      links++;
      levelEnd = queue.size();
    }
    if (links > kMaxDegreeOfSeparation) break;
    // The queue is read in order: ask early for the records needed a few steps on.
    if (head + kLookAhead < queue.size()) {
      identity.prefetchActor(queue[head + kLookAhead].actorOffset);
    }
    const int32_t connecting = identity.actor(queue[head].actorOffset);
    if (connecting < 0) continue;
    if (connecting == target) return found(head);  // left out of the table, by name
    MovieRecords::List credits = records.credits(connecting);
    // The films' records and marks, and below the co-stars' marks, are asked
    // for all at once: the misses then overlap instead of coming one by one.
    for (int32_t i = 0; i < credits.size(); i++) {
      records.prefetchMovie(credits[i]);
      identity.prefetchMovieAround(credits[i]);
      filmsUsed.prefetch(static_cast<uint32_t>(credits[i]) / 4);
    }
    for (int32_t i = 0; i < credits.size(); i++) {
      int32_t listed = credits[i];
      if (!filmsUsed.insert(records.movieSlot(listed))) continue;
      int32_t movie = identity.movie(listed);
      if (movie < 0) continue;
      if (movie != listed && !filmsUsed.insert(records.movieSlot(movie))) continue;
      MovieRecords::List costars = records.cast(movie);
      for (int32_t j = 0; j < costars.size(); j++) {
        met.prefetch(static_cast<uint32_t>(costars[j]) / 4);
      }
      for (int32_t j = 0; j < costars.size(); j++) {
        int32_t costar = costars[j];
        if (onChain != nullptr && !onChain->contains(records.actorSlot(costar))) continue;
        if (!met.insert(records.actorSlot(costar))) continue;
        queue.push_back({costar, static_cast<uint32_t>(head)});
        isTarget.queued();
        if (isTarget.met(costar)) {
          return found(isTarget.leftOutByName(queue, head + 1, queue.size() - 1));
        }
      }
    }
    if (queue.size() > queueLimit) return SearchEnd::kGrownPastLimit;
  }
  size_t leftOut = isTarget.leftOutByName(queue, head, queue.size());
  return leftOut < queue.size() ? found(leftOut) : SearchEnd::kNoChain;
}

}  // namespace

// Searches from one end first: most pairs are near, and for them the look over
// both files that the search from both ends needs would cost more than the
// whole search. Past `queuedBeforeBothEnds` performers, when the lists agree,
// it starts again over the performers on the shortest chains alone.
bool findShortestChain(const MovieRecords &records, const std::string &source,
                       const std::string &dest, path *chain, size_t lookupsBeforeMarking,
                       size_t queuedBeforeBothEnds) {
  RecordIdentity identity(records, lookupsBeforeMarking);
  int32_t start = identity.lookUpActor(source), target = identity.lookUpActor(dest);
  if (start < 0 || target < 0) return false;
  // Starting from the performer with fewer films keeps the first level small.
  bool searchingInReverse = records.credits(start).size() > records.credits(target).size();
  if (searchingInReverse) std::swap(start, target);
  const std::string &targetName = searchingInReverse ? source : dest;
  SearchEnd end;
  {
    TargetTest isTarget(records, identity, target, targetName);
    end = searchFromOneEnd(records, identity, start, isTarget, nullptr, queuedBeforeBothEnds,
                           searchingInReverse, chain);
  }
  if (end != SearchEnd::kGrownPastLimit) return end == SearchEnd::kFound;
  TargetTest isTarget(records, identity, target, targetName);
  if (!records.listsAgree()) {
    return searchFromOneEnd(records, identity, start, isTarget, nullptr, SIZE_MAX,
                            searchingInReverse, chain) == SearchEnd::kFound;
  }
  ShortestChainCorridor corridor(records);
  if (!corridor.mark(start, target)) return false;
  return searchFromOneEnd(records, identity, start, isTarget, &corridor.onChain(), SIZE_MAX,
                          searchingInReverse, chain) == SearchEnd::kFound;
}

void printShortestChain(const MovieRecords &records, const std::string &source,
                        const std::string &dest, std::ostream &out, size_t lookupsBeforeMarking,
                        size_t queuedBeforeBothEnds) {
  path chain(source);
  if (findShortestChain(records, source, dest, &chain, lookupsBeforeMarking,
                        queuedBeforeBothEnds)) {
    out << std::endl << chain << std::endl;
  } else {
    out << std::endl
        << "No path between those two people could be found." << std::endl
        << std::endl;
  }
}
