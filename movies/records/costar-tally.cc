#include "movies/records/costar-tally.h"

#include <algorithm>

#include "movies/records/slot-set.h"

namespace {

const size_t kLookAhead = 8;  // films whose records are fetched ahead

// Films at most this far apart on average lie on most pages between the first
// and the last of them.
const int64_t kDenseFilmSpacing = 16 * 1024;

// The performer's films, each once, in offset order: the order in which the
// movie file is laid out, so their records are read front to back.
std::vector<int32_t> distinctFilms(const MovieRecords &records, int32_t actorOffset) {
  MovieRecords::List credits = records.credits(actorOffset);
  std::vector<int32_t> films;
  films.reserve(credits.size());
  for (int32_t i = 0; i < credits.size(); i++) films.push_back(credits[i]);
  std::sort(films.begin(), films.end());
  films.erase(std::unique(films.begin(), films.end()), films.end());
  return films;
}

// Calls visit(costarOffset, filmNumber) for every cast entry of the films but
// the performer's own, films numbered by their place in `films`.
template <typename Visit>
void forEachCastEntry(const MovieRecords &records, const std::vector<int32_t> &films,
                      int32_t actorOffset, Visit visit) {
  for (size_t film = 0; film < films.size(); film++) {
    if (film + kLookAhead < films.size()) records.prefetchMovie(films[film + kLookAhead]);
    MovieRecords::List cast = records.cast(films[film]);
    for (int32_t j = 0; j < cast.size(); j++) {
      if (cast[j] != actorOffset) visit(cast[j], film);
    }
  }
}

int32_t offsetOfSlot(int64_t slot) { return static_cast<int32_t>(slot * 4); }

bool namesRise(const MovieRecords &records, const std::vector<int32_t> &offsets) {
  for (size_t i = 1; i < offsets.size(); i++) {
    if (!(records.actorNameView(offsets[i - 1]) < records.actorNameView(offsets[i]))) return false;
  }
  return true;
}

// The first and last `numAtEachEnd` co-stars in name order, found by offset
// alone where that is sound: the co-stars with the smallest offsets are the
// first by name when their names rise and the offset table rises from its
// start up to the last of them (no smaller name lies at a larger offset);
// likewise at the end. False when the layout does not allow it.
bool endsByOffset(const MovieRecords &records, const SlotSet &costars, size_t numAtEachEnd,
                  std::vector<int32_t> *shown) {
  std::vector<int32_t> head, tail;
  for (int64_t slot = costars.firstFrom(0); head.size() < numAtEachEnd;
       slot = costars.firstFrom(static_cast<uint32_t>(slot + 1))) {
    head.push_back(offsetOfSlot(slot));
  }
  for (int64_t slot = costars.lastBefore(UINT32_MAX); tail.size() < numAtEachEnd;
       slot = costars.lastBefore(static_cast<uint32_t>(slot))) {
    tail.insert(tail.begin(), offsetOfSlot(slot));
  }
  if (!namesRise(records, head) || !namesRise(records, tail) ||
      !records.actorTableRisesUpTo(head.back()) || !records.actorTableRisesFrom(tail.front())) {
    return false;
  }
  shown->assign(head.begin(), head.end());
  shown->insert(shown->end(), tail.begin(), tail.end());
  return true;
}

// Every co-star, of which the first and last `numAtEachEnd` by name are kept
// (all of them when there are no more than twice that), in name order.
std::vector<int32_t> endsByName(const MovieRecords &records, const SlotSet &costars,
                                size_t numAtEachEnd) {
  std::vector<int32_t> all;
  for (int64_t slot = costars.firstFrom(0); slot >= 0;
       slot = costars.firstFrom(static_cast<uint32_t>(slot + 1))) {
    all.push_back(offsetOfSlot(slot));
  }
  auto byName = [&](int32_t a, int32_t b) {
    return records.actorNameView(a) < records.actorNameView(b);
  };
  if (all.size() <= 2 * numAtEachEnd) {
    std::sort(all.begin(), all.end(), byName);
    return all;
  }
  std::nth_element(all.begin(), all.begin() + numAtEachEnd, all.end(), byName);
  std::nth_element(all.begin() + numAtEachEnd, all.end() - numAtEachEnd, all.end(), byName);
  std::sort(all.begin(), all.begin() + numAtEachEnd, byName);
  std::sort(all.end() - numAtEachEnd, all.end(), byName);
  all.erase(all.begin() + numAtEachEnd, all.end() - numAtEachEnd);
  return all;
}

}  // namespace

CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd) {
  std::vector<int32_t> films = distinctFilms(records, actorOffset);
  SlotSet costars(records.actorSlots());
  // A performer with films all over the movie file: its pages, and those of the
  // co-star set, are mapped in one go rather than faulted in one by one.
  if (!films.empty() && int64_t{films.back()} - films.front() <=
                            kDenseFilmSpacing * static_cast<int64_t>(films.size())) {
    records.mapMoviesAhead(films.front(), films.back());
    costars.prefault();
  }
  size_t count = 0;
  forEachCastEntry(records, films, actorOffset, [&](int32_t costar, size_t) {
    if (costars.insert(records.actorSlot(costar))) count++;
  });

  std::vector<int32_t> shown;
  if (count <= 2 * numAtEachEnd || !endsByOffset(records, costars, numAtEachEnd, &shown)) {
    shown = endsByName(records, costars, numAtEachEnd);
  }

  // A second walk counts the films of the shown co-stars, each film once. Most
  // entries fall outside them or into the widest gap between them, which is
  // told without a search.
  std::vector<int32_t> byOffset(shown);
  std::sort(byOffset.begin(), byOffset.end());
  std::vector<int32_t> sharedFilms(byOffset.size(), 0);
  std::vector<size_t> lastFilm(byOffset.size(), SIZE_MAX);
  if (!byOffset.empty()) {
    size_t gap = 0;  // between byOffset[gap] and byOffset[gap + 1]
    for (size_t i = 1; i + 1 < byOffset.size(); i++) {
      if (byOffset[i + 1] - byOffset[i] > byOffset[gap + 1] - byOffset[gap]) gap = i;
    }
    int32_t gapStart = byOffset[gap], gapEnd = byOffset[std::min(gap + 1, byOffset.size() - 1)];
    forEachCastEntry(records, films, actorOffset, [&](int32_t costar, size_t film) {
      if (costar < byOffset.front() || costar > byOffset.back()) return;
      if (costar > gapStart && costar < gapEnd) return;
      auto found = std::lower_bound(byOffset.begin(), byOffset.end(), costar);
      if (*found != costar) return;
      size_t index = found - byOffset.begin();
      if (lastFilm[index] != film) sharedFilms[index]++;
      lastFilm[index] = film;
    });
  }

  CostarTally tally{count, numAtEachEnd, {}};
  for (int32_t costar : shown) {
    size_t index = std::lower_bound(byOffset.begin(), byOffset.end(), costar) - byOffset.begin();
    tally.shown.push_back({costar, sharedFilms[index]});
  }
  return tally;
}
