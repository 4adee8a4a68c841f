#include "movies/records/costar-tally.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "movies/records/record-identity.h"
#include "movies/records/slot-set.h"

namespace {

const size_t kLookAhead = 8;  // films whose records are fetched ahead

// Films at most this far apart on average lie on most pages between the first
// and the last of them.
const int64_t kDenseFilmSpacing = 16 * 1024;

// The performer's films as getCast reads them, each once, in offset order: the
// order in which the movie file is laid out, so their records are read front to
// back. A film whose lookup fails has nobody in it and is left out.
std::vector<int32_t> distinctFilms(const MovieRecords &records, RecordIdentity &identity,
                                   int32_t actorOffset) {
  MovieRecords::List credits = records.credits(actorOffset);
  std::vector<int32_t> listed;
  listed.reserve(credits.size());
  for (int32_t i = 0; i < credits.size(); i++) listed.push_back(credits[i]);
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::vector<int32_t> films;
  films.reserve(listed.size());
  for (int32_t movieOffset : listed) {
    int32_t found = identity.movie(movieOffset);
    if (found >= 0) films.push_back(found);
  }
  std::sort(films.begin(), films.end());
  films.erase(std::unique(films.begin(), films.end()), films.end());
  return films;
}

// Calls visit(costarOffset, filmNumber) for every cast entry of the films but
// the performer's own record, films numbered by their place in `films`.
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

// A co-star as the plain map of co-stars has them, one per name: the record that
// getCredits of the name reads, or, for a name that no lookup finds, the first
// cast entry that bears it.
struct Identity {
  int32_t offset;
  bool unlisted;
};

// The co-stars' records, in the order of their offsets.
std::vector<int32_t> slotsOf(const SlotSet &set, size_t fromStart, size_t fromEnd) {
  std::vector<int32_t> head, tail;
  for (int64_t slot = set.firstFrom(0); slot >= 0 && head.size() < fromStart;
       slot = set.firstFrom(static_cast<uint32_t>(slot + 1))) {
    head.push_back(offsetOfSlot(slot));
  }
  for (int64_t slot = set.lastBefore(UINT32_MAX); slot >= 0 && tail.size() < fromEnd;
       slot = set.lastBefore(static_cast<uint32_t>(slot))) {
    tail.push_back(offsetOfSlot(slot));
  }
  // When the two ends meet, keep each record once.
  while (!tail.empty() && !head.empty() && tail.back() <= head.back()) tail.pop_back();
  head.insert(head.end(), tail.rbegin(), tail.rend());
  return head;
}

}  // namespace

CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd,
                         const IdentitySchedule &schedule) {
  // The co-stars are resolved in the order of their offsets, reading the records
  // front to back: the records before them are read next to them, and reading
  // every other record as well would cost more.
  RecordIdentity identity(records, schedule);
  std::vector<int32_t> films = distinctFilms(records, identity, actorOffset);
  SlotSet entries(records.actorSlots());
  // A performer with films all over the movie file: its pages, and those of the
  // co-star set, are mapped in one go rather than faulted in one by one.
  if (!films.empty() && int64_t{films.back()} - films.front() <=
                            kDenseFilmSpacing * static_cast<int64_t>(films.size())) {
    records.mapMoviesAhead(films.front(), films.back());
    entries.prefault();
  }
  size_t numEntries = 0;
  forEachCastEntry(records, films, actorOffset, [&](int32_t costar, size_t) {
    if (entries.insert(records.actorSlot(costar))) numEntries++;
  });

  // Each cast entry taken as the performer its name's lookup gives: namesakes
  // are one co-star, and the performer's own namesakes none.
  SlotSet listed(records.actorSlots());
  size_t numListed = 0;
  std::vector<std::pair<int32_t, int32_t>> namesakes;         // (cast entry, its record)
  std::map<std::string_view, std::vector<int32_t>> unlisted;  // name -> cast entries
  if (numEntries > kTableEntriesPerLookup) listed.prefault();
  for (int64_t slot = entries.firstFrom(0); slot >= 0;
       slot = entries.firstFrom(static_cast<uint32_t>(slot + 1))) {
    int32_t entry = offsetOfSlot(slot);
    int32_t found = identity.actor(entry);
    if (found == actorOffset) continue;
    if (found < 0) {
      unlisted[records.actorNameView(entry)].push_back(entry);
      continue;
    }
    if (found != entry) namesakes.push_back({entry, found});
    if (listed.insert(records.actorSlot(found))) numListed++;
  }
  size_t count = numListed + unlisted.size();

  // The ends of the list in name order. The table's records are in name order,
  // so when its offsets rise so are the listed co-stars' offsets: only the ends
  // by offset can be at the ends by name. Otherwise every one is a candidate.
  std::vector<Identity> candidates;
  std::vector<int32_t> listedOffsets = identity.actorsMarked() && numListed > 2 * numAtEachEnd
                                           ? slotsOf(listed, numAtEachEnd, numAtEachEnd)
                                           : slotsOf(listed, SIZE_MAX, 0);
  for (int32_t offset : listedOffsets) candidates.push_back({offset, false});
  for (const auto &name : unlisted) candidates.push_back({name.second.front(), true});
  auto byName = [&](const Identity &a, const Identity &b) {
    return records.actorNameView(a.offset) < records.actorNameView(b.offset);
  };
  if (candidates.size() <= 2 * numAtEachEnd) {
    std::sort(candidates.begin(), candidates.end(), byName);
  } else {
    std::nth_element(candidates.begin(), candidates.begin() + numAtEachEnd, candidates.end(),
                     byName);
    std::nth_element(candidates.begin() + numAtEachEnd, candidates.end() - numAtEachEnd,
                     candidates.end(), byName);
    std::sort(candidates.begin(), candidates.begin() + numAtEachEnd, byName);
    std::sort(candidates.end() - numAtEachEnd, candidates.end(), byName);
    candidates.erase(candidates.begin() + numAtEachEnd, candidates.end() - numAtEachEnd);
  }

  // The cast entries that stand for each shown co-star.
  std::vector<std::pair<int32_t, size_t>> members;  // (cast entry, place in candidates)
  for (size_t i = 0; i < candidates.size(); i++) {
    if (candidates[i].unlisted) {
      for (int32_t entry : unlisted[records.actorNameView(candidates[i].offset)]) {
        members.push_back({entry, i});
      }
    } else {
      members.push_back({candidates[i].offset, i});
    }
  }
  if (!namesakes.empty()) {
    std::sort(members.begin(), members.end());
    std::vector<std::pair<int32_t, size_t>> more;
    for (const auto &namesake : namesakes) {
      auto found = std::lower_bound(members.begin(), members.end(),
                                    std::make_pair(namesake.second, size_t{0}));
      if (found != members.end() && found->first == namesake.second) {
        more.push_back({namesake.first, found->second});
      }
    }
    members.insert(members.end(), more.begin(), more.end());
  }
  std::sort(members.begin(), members.end());

  // A second walk counts the films of the shown co-stars, each film once. Most
  // entries fall outside them or into the widest gap between them, which is
  // told without a search.
  std::vector<int32_t> sharedFilms(candidates.size(), 0);
  std::vector<size_t> lastFilm(candidates.size(), SIZE_MAX);
  if (!members.empty()) {
    size_t gap = 0;  // between members[gap] and members[gap + 1]
    for (size_t i = 1; i + 1 < members.size(); i++) {
      if (members[i + 1].first - members[i].first > members[gap + 1].first - members[gap].first) {
        gap = i;
      }
    }
    int32_t first = members.front().first, last = members.back().first;
    int32_t gapStart = members[gap].first,
            gapEnd = members[std::min(gap + 1, members.size() - 1)].first;
    forEachCastEntry(records, films, actorOffset, [&](int32_t costar, size_t film) {
      if (costar < first || costar > last) return;
      if (costar > gapStart && costar < gapEnd) return;
      auto found =
          std::lower_bound(members.begin(), members.end(), std::make_pair(costar, size_t{0}));
      if (found == members.end() || found->first != costar) return;
      size_t index = found->second;
      if (lastFilm[index] != film) sharedFilms[index]++;
      lastFilm[index] = film;
    });
  }

  CostarTally tally{count, numAtEachEnd, {}};
  for (size_t i = 0; i < candidates.size(); i++) {
    tally.shown.push_back({candidates[i].offset, sharedFilms[i]});
  }
  return tally;
}
