#include "movies/records/chain-search.h"

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "movies/records/chain-corridor.h"
#include "movies/records/chain-search_testing.h"
#include "movies/records/record-identity.h"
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
// there. With `corridor`, that film is one of its films.
int32_t filmBetween(const MovieRecords &records, RecordIdentity &identity,
                    const ShortestChainCorridor *corridor, int32_t connecting, int32_t costar) {
  MovieRecords::List credits = records.credits(connecting);
  for (int32_t i = 0; i < credits.size(); i++) {
    if (corridor != nullptr && !corridor->films().contains(records.movieSlot(credits[i]))) {
      continue;
    }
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
             const ShortestChainCorridor *corridor, const std::vector<Reached> &queue,
             size_t last) {
  std::vector<const Reached *> links;
  for (size_t at = last; queue[at].parent != kNoParent; at = queue[at].parent) {
    links.push_back(&queue[at]);
  }
  path chain(records.actorName(queue[0].actorOffset));
  int32_t connecting = queue[0].actorOffset;
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    int32_t movie = filmBetween(records, identity, corridor, connecting, (*link)->actorOffset);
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
// read there anyway. With a `corridor`, only the performers and films it holds
// are followed; the search gives up once it has queued more than `queueLimit`
// performers, checked after each film.
SearchEnd searchFromOneEnd(const MovieRecords &records, RecordIdentity &identity, int32_t start,
                           TargetTest &isTarget, const ShortestChainCorridor *corridor,
                           size_t queueLimit, bool searchingInReverse, path *chain) {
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
    *chain = chainTo(records, identity, corridor, queue, last);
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
      if (corridor != nullptr && !corridor->films().contains(records.movieSlot(listed))) continue;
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
        if (corridor != nullptr && !corridor->performers().contains(records.actorSlot(costar))) {
          continue;
        }
        if (!met.insert(records.actorSlot(costar))) continue;
        queue.push_back({costar, static_cast<uint32_t>(head)});
        isTarget.queued();
        if (isTarget.met(costar)) {
          return found(isTarget.leftOutByName(queue, head + 1, queue.size() - 1));
        }
      }
      if (queue.size() > queueLimit) return SearchEnd::kGrownPastLimit;
    }
  }
  size_t leftOut = isTarget.leftOutByName(queue, head, queue.size());
  return leftOut < queue.size() ? found(leftOut) : SearchEnd::kNoChain;
}

}  // namespace

// Searches from one end first: most pairs are near, and for them the look over
// both files that the search from both ends needs would cost more than the
// whole search. Past `queuedBeforeBothEnds` performers, when the lists agree,
// it starts again over the performers and films on the shortest chains alone;
// when they are known to agree already, it starts there.
bool findShortestChainInSteps(const MovieRecords &records, const std::string &source,
                              const std::string &dest, path *chain, const ChainSearchSteps &steps) {
  RecordIdentity identity(records, steps.identity);
  int32_t start = identity.lookUpActor(source), target = identity.lookUpActor(dest);
  if (start < 0 || target < 0) return false;
  // Starting from the performer with fewer films keeps the first level small.
  bool searchingInReverse = records.credits(start).size() > records.credits(target).size();
  if (searchingInReverse) std::swap(start, target);
  const std::string &targetName = searchingInReverse ? source : dest;
  // Files whose lists are known to agree go straight to both ends.
  SearchEnd end = SearchEnd::kGrownPastLimit;
  if (!records.listsKnownToAgree()) {
    TargetTest isTarget(records, identity, target, targetName);
    end = searchFromOneEnd(records, identity, start, isTarget, nullptr, steps.queuedBeforeBothEnds,
                           searchingInReverse, chain);
  }
  if (end != SearchEnd::kGrownPastLimit) return end == SearchEnd::kFound;
  TargetTest isTarget(records, identity, target, targetName);
  if (!records.listsAgree()) {
    return searchFromOneEnd(records, identity, start, isTarget, nullptr, SIZE_MAX,
                            searchingInReverse, chain) == SearchEnd::kFound;
  }
  identity.resolveEveryRecordToItself();
  ShortestChainCorridor corridor(records);
  if (!corridor.mark(start, target, kMaxDegreeOfSeparation + 1)) return false;
  return searchFromOneEnd(records, identity, start, isTarget, &corridor, SIZE_MAX,
                          searchingInReverse, chain) == SearchEnd::kFound;
}

bool findShortestChain(const MovieRecords &records, const std::string &source,
                       const std::string &dest, path *chain) {
  return findShortestChainInSteps(
      records, source, dest, chain,
      {IdentitySchedule::scaledTo(records, true), kQueuedBeforeBothEnds});
}

void printShortestChainInSteps(const MovieRecords &records, const std::string &source,
                               const std::string &dest, std::ostream &out,
                               const ChainSearchSteps &steps) {
  path chain(source);
  if (findShortestChainInSteps(records, source, dest, &chain, steps)) {
    out << std::endl << chain << std::endl;
  } else {
    out << std::endl
        << "No path between those two people could be found." << std::endl
        << std::endl;
  }
}

void printShortestChain(const MovieRecords &records, const std::string &source,
                        const std::string &dest, std::ostream &out) {
  printShortestChainInSteps(records, source, dest, out,
                            {IdentitySchedule::scaledTo(records, true), kQueuedBeforeBothEnds});
}
