#include "movies/costar-tally.h"

#include <algorithm>

#include "movies/slot-set.h"

namespace {

const int32_t kLookAhead = 8;  // films whose records are fetched ahead

// The cast entries of every distinct film of the performer at `actorOffset`,
// the performer's own entries left out: film n's entries are
// costars[filmStarts[n]] up to costars[filmStarts[n + 1]].
struct CastEntries {
  std::vector<int32_t> costars;
  std::vector<size_t> filmStarts;
};

CastEntries castEntriesOf(const MovieRecords &records, int32_t actorOffset) {
  CastEntries entries;
  SlotSet filmsSeen(records.movieSlots());
  MovieRecords::List credits = records.credits(actorOffset);
  for (int32_t i = 0; i < credits.size(); i++) {
    if (i + kLookAhead < credits.size()) records.prefetchMovie(credits[i + kLookAhead]);
    int32_t movie = credits[i];
    if (!filmsSeen.insert(records.movieSlot(movie))) continue;
    entries.filmStarts.push_back(entries.costars.size());
    MovieRecords::List cast = records.cast(movie);
    for (int32_t j = 0; j < cast.size(); j++) {
      if (cast[j] != actorOffset) entries.costars.push_back(cast[j]);
    }
  }
  entries.filmStarts.push_back(entries.costars.size());
  return entries;
}

// Keeps the first and last `numAtEachEnd` of `costars` in name order, or all of
// them when there are no more than twice that.
void keepShown(const MovieRecords &records, std::vector<int32_t> *costars, size_t numAtEachEnd) {
  auto byName = [&](int32_t a, int32_t b) {
    return records.actorNameView(a) < records.actorNameView(b);
  };
  size_t count = costars->size();
  if (count <= 2 * numAtEachEnd || !records.actorsLaidOutInNameOrder()) {
    std::sort(costars->begin(), costars->end(), byName);
  } else {
    // Offset order is name order here: pick the ends without reading any name.
    std::nth_element(costars->begin(), costars->begin() + numAtEachEnd, costars->end());
    std::nth_element(costars->begin() + numAtEachEnd, costars->end() - numAtEachEnd,
                     costars->end());
    std::sort(costars->begin(), costars->begin() + numAtEachEnd);
    std::sort(costars->end() - numAtEachEnd, costars->end());
  }
  if (count > 2 * numAtEachEnd) {
    costars->erase(costars->begin() + numAtEachEnd, costars->end() - numAtEachEnd);
  }
}

}  // namespace

CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd) {
  CastEntries entries = castEntriesOf(records, actorOffset);
  SlotSet costarsSeen(records.actorSlots());
  std::vector<int32_t> costars;
  for (int32_t costar : entries.costars) {
    if (costarsSeen.insert(records.actorSlot(costar))) costars.push_back(costar);
  }
  CostarTally tally{costars.size(), numAtEachEnd, {}};
  keepShown(records, &costars, numAtEachEnd);

  // Count the films of the shown co-stars only, each film once per co-star.
  std::vector<int32_t> byOffset(costars);
  std::sort(byOffset.begin(), byOffset.end());
  std::vector<int32_t> films(byOffset.size(), 0);
  std::vector<size_t> lastFilm(byOffset.size(), SIZE_MAX);
  for (size_t film = 0; film + 1 < entries.filmStarts.size(); film++) {
    for (size_t i = entries.filmStarts[film]; i < entries.filmStarts[film + 1]; i++) {
      auto found = std::lower_bound(byOffset.begin(), byOffset.end(), entries.costars[i]);
      if (found == byOffset.end() || *found != entries.costars[i]) continue;
      size_t index = found - byOffset.begin();
      if (lastFilm[index] != film) films[index]++;
      lastFilm[index] = film;
    }
  }
  for (int32_t costar : costars) {
    size_t index = std::lower_bound(byOffset.begin(), byOffset.end(), costar) - byOffset.begin();
    tally.shown.push_back({costar, films[index]});
  }
  return tally;
}
