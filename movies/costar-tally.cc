#include "movies/costar-tally.h"

#include <algorithm>

#include "movies/slot-set.h"

namespace {

// Calls `visit(movieOffset, costarOffset)` for every co-star entry of every
// distinct film of the performer at `actorOffset`, the performer's own entries
// left out.
template <typename Visit>
void forEachCostarEntry(const MovieRecords &records, int32_t actorOffset, Visit visit) {
  SlotSet filmsSeen(records.movieSlots());
  MovieRecords::List credits = records.credits(actorOffset);
  for (int32_t i = 0; i < credits.size(); i++) {
    int32_t movie = credits[i];
    if (!filmsSeen.insert(records.movieSlot(movie))) continue;
    MovieRecords::List cast = records.cast(movie);
    for (int32_t j = 0; j < cast.size(); j++) {
      if (cast[j] != actorOffset) visit(movie, cast[j]);
    }
  }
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
  SlotSet costarsSeen(records.actorSlots());
  std::vector<int32_t> costars;
  forEachCostarEntry(records, actorOffset, [&](int32_t, int32_t costar) {
    if (costarsSeen.insert(records.actorSlot(costar))) costars.push_back(costar);
  });
  CostarTally tally{costars.size(), numAtEachEnd, {}};
  keepShown(records, &costars, numAtEachEnd);

  // Count the films of the shown co-stars only, each film once per co-star.
  std::vector<int32_t> byOffset(costars);
  std::sort(byOffset.begin(), byOffset.end());
  std::vector<int32_t> films(byOffset.size(), 0), lastFilm(byOffset.size(), -1);
  forEachCostarEntry(records, actorOffset, [&](int32_t movie, int32_t costar) {
    auto found = std::lower_bound(byOffset.begin(), byOffset.end(), costar);
    if (found == byOffset.end() || *found != costar) return;
    size_t index = found - byOffset.begin();
    if (lastFilm[index] != movie) films[index]++;
    lastFilm[index] = movie;
  });
  for (int32_t costar : costars) {
    size_t index = std::lower_bound(byOffset.begin(), byOffset.end(), costar) - byOffset.begin();
    tally.shown.push_back({costar, films[index]});
  }
  return tally;
}
