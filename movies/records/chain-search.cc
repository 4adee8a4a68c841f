#include "movies/records/chain-search.h"

#include <stdint.h>

#include <utility>
#include <vector>

#include "movies/records/slot-set.h"

namespace {

const uint32_t kNoParent = UINT32_MAX;
const size_t kLookAhead = 4;  // queue entries whose records are fetched ahead

// A performer reached, and how: through the film at `movieOffset` from the
// performer at queue position `parent`.
struct Reached {
  int32_t actorOffset;
  uint32_t parent;
  int32_t movieOffset;
};

path chainTo(const MovieRecords &records, const std::vector<Reached> &queue, uint32_t last) {
  std::vector<const Reached *> links;
  for (uint32_t at = last; queue[at].parent != kNoParent; at = queue[at].parent) {
    links.push_back(&queue[at]);
  }
  path chain(records.actorName(queue[0].actorOffset));
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    chain.addConnection(records.movie((*link)->movieOffset),
                        records.actorName((*link)->actorOffset));
  }
  return chain;
}

}  // namespace

bool findShortestChain(const MovieRecords &records, const std::string &source,
                       const std::string &dest, path *chain) {
  int32_t start = records.findActor(source), target = records.findActor(dest);
  if (start < 0 || target < 0) return false;
  // Starting from the performer with fewer films keeps the first level small.
  bool searchingInReverse = records.credits(start).size() > records.credits(target).size();
  if (searchingInReverse) std::swap(start, target);

  SlotSet filmsUsed(records.movieSlots()), actorsUsed(records.actorSlots());
  std::vector<Reached> queue;
  // One entry per performer reached, reserved at once: growing step by step would
  // hold the old and the new queue together. Reserved pages cost nothing until used.
  queue.reserve(records.actorCount());
  queue.push_back({start, kNoParent, 0});
  actorsUsed.insert(records.actorSlot(start));
  int links = 0;  // of the chains at queue positions [head, levelEnd)
  size_t levelEnd = 1;
  for (size_t head = 0; head < queue.size(); head++) {
    if (head == levelEnd) {
      links++;
      levelEnd = queue.size();
    }
    if (links > kMaxDegreeOfSeparation) break;
    // The queue is read in order: ask early for the records needed a few steps on.
    if (head + kLookAhead < queue.size()) {
      records.prefetchActor(queue[head + kLookAhead].actorOffset);
    }
    const int32_t connecting = queue[head].actorOffset;
    MovieRecords::List credits = records.credits(connecting);
    for (int32_t i = 0; i < credits.size(); i++) records.prefetchMovie(credits[i]);
    for (int32_t i = 0; i < credits.size(); i++) {
      int32_t movie = credits[i];
      if (!filmsUsed.insert(records.movieSlot(movie))) continue;
      MovieRecords::List costars = records.cast(movie);
      for (int32_t j = 0; j < costars.size(); j++) {
        int32_t costar = costars[j];
        if (!actorsUsed.insert(records.actorSlot(costar))) continue;
        queue.push_back({costar, static_cast<uint32_t>(head), movie});
        if (costar == target) {
          *chain = chainTo(records, queue, static_cast<uint32_t>(queue.size() - 1));
          if (searchingInReverse) chain->reverse();
          return true;
        }
      }
    }
  }
  return false;
}
