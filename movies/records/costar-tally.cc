#include "movies/records/costar-tally.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "movies/records/bulk-memory.h"
#include "movies/records/cast-reader.h"
#include "movies/records/record-identity.h"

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

// Every cast entry of the films but the performer's own record, film by film,
// each cast read once.
struct CastEntries {
  BulkVector<int32_t> entries;
  std::vector<size_t> filmEnds;  // where each film's entries end
};

// The cast entries of `films`, read in the order that the movie file lies in.
// Films that lie on most pages of more than a window of the file are read by
// copy, front to back; the others through the mapping, fetched a few ahead.
CastEntries readCasts(const MovieRecords &records, const std::vector<int32_t> &films,
                      int32_t actorOffset) {
  int64_t span = films.empty() ? 0 : int64_t{films.back()} - films.front();
  bool dense = span > static_cast<int64_t>(CastReader::kWindowBytes) &&
               span <= kDenseFilmSpacing * static_cast<int64_t>(films.size());
  CastReader reader(records, dense);
  CastEntries casts;
  casts.filmEnds.reserve(films.size());
  for (size_t film = 0; film < films.size(); film++) {
    if (!dense && film + kLookAhead < films.size()) {
      records.prefetchMovie(films[film + kLookAhead]);
    }
    MovieRecords::List cast = reader.cast(films[film]);
    for (int32_t j = 0; j < cast.size(); j++) {
      if (cast[j] != actorOffset) casts.entries.push_back(cast[j]);
    }
    casts.filmEnds.push_back(casts.entries.size());
  }
  return casts;
}

// Calls visit(costarOffset, filmNumber) for every entry of `casts`, films
// numbered by their place in the films read.
template <typename Visit>
void forEachCastEntry(const CastEntries &casts, Visit visit) {
  size_t begin = 0;
  for (size_t film = 0; film < casts.filmEnds.size(); film++) {
    for (size_t i = begin; i < casts.filmEnds[film]; i++) visit(casts.entries[i], film);
    begin = casts.filmEnds[film];
  }
}

// A co-star as the plain map of co-stars has them, one per name: the record that
// getCredits of the name reads, or, for a name that no lookup finds, the first
// cast entry that bears it.
struct Identity {
  int32_t offset;
  bool unlisted;
};

// Sorts `offsets`, none negative, by their bits, in two passes over digits of
// half the bits that vary (record offsets end in zero bits; no file reaches
// 2^30 slots): several times faster than by comparisons for the hundreds of
// thousands of cast entries that a prolific performer meets.
void radixSort(BulkVector<int32_t> *offsets) {
  uint32_t any = 0, largest = 0;
  for (int32_t offset : *offsets) {
    any |= static_cast<uint32_t>(offset);
    largest = std::max(largest, static_cast<uint32_t>(offset));
  }
  int low = any == 0 ? 0 : __builtin_ctz(any);
  int bits = largest >> low == 0 ? 1 : 32 - __builtin_clz(largest >> low);
  int digitBits = (bits + 1) / 2;
  uint32_t digitMask = (uint32_t{1} << digitBits) - 1;
  std::vector<size_t> counts(size_t{digitMask} + 2);
  BulkVector<int32_t> other(offsets->size());
  int32_t *from = offsets->data(), *to = other.data();
  for (int shift = low; shift < low + 2 * digitBits; shift += digitBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i < offsets->size(); i++)
      counts[(static_cast<uint32_t>(from[i]) >> shift & digitMask) + 1]++;
    for (size_t digit = 1; digit < counts.size(); digit++) counts[digit] += counts[digit - 1];
    for (size_t i = 0; i < offsets->size(); i++)
      to[counts[static_cast<uint32_t>(from[i]) >> shift & digitMask]++] = from[i];
    std::swap(from, to);
  }
  // After two passes the sorted offsets are back in `offsets`.
}

// Sorts `offsets`, none negative, and keeps each once.
void sortDistinct(BulkVector<int32_t> *offsets) {
  const size_t kRadixFrom = 4096;
  if (!std::is_sorted(offsets->begin(), offsets->end())) {
    if (offsets->size() < kRadixFrom) {
      std::sort(offsets->begin(), offsets->end());
    } else {
      radixSort(offsets);
    }
  }
  offsets->erase(std::unique(offsets->begin(), offsets->end()), offsets->end());
}

// The first `fromStart` and the last `fromEnd` of the sorted `offsets`, each once.
std::vector<int32_t> endsOf(const BulkVector<int32_t> &offsets, size_t fromStart, size_t fromEnd) {
  if (fromStart + fromEnd >= offsets.size()) return {offsets.begin(), offsets.end()};
  std::vector<int32_t> ends(offsets.begin(), offsets.begin() + fromStart);
  ends.insert(ends.end(), offsets.end() - fromEnd, offsets.end());
  return ends;
}

// The first and the last `count` of `all` by their names, `nameOf` each, in
// that order; `all` holds more than 2 * count, no two of the same name. One
// pass that reads each name once, in the order given (the order they lie in
// the file), and compares it mostly with the worst kept so far only.
template <typename Item, typename NameOf>
std::vector<Item> endsByName(const std::vector<Item> &all, size_t count, NameOf nameOf) {
  using Named = std::pair<std::string_view, Item>;
  auto before = [](const Named &a, const Named &b) { return a.first < b.first; };
  auto after = [](const Named &a, const Named &b) { return b.first < a.first; };
  std::vector<Named> first, last;  // heaps: the worst kept on top
  for (const Item &item : all) {
    Named named{nameOf(item), item};
    if (first.size() < count) {
      first.push_back(named);
      std::push_heap(first.begin(), first.end(), before);
    } else if (count > 0 && before(named, first.front())) {
      std::pop_heap(first.begin(), first.end(), before);
      first.back() = named;
      std::push_heap(first.begin(), first.end(), before);
    }
    if (last.size() < count) {
      last.push_back(named);
      std::push_heap(last.begin(), last.end(), after);
    } else if (count > 0 && before(last.front(), named)) {
      std::pop_heap(last.begin(), last.end(), after);
      last.back() = named;
      std::push_heap(last.begin(), last.end(), after);
    }
  }
  std::sort_heap(first.begin(), first.end(), before);
  std::sort_heap(last.begin(), last.end(), after);
  std::vector<Item> ends;
  for (const Named &named : first) ends.push_back(named.second);
  for (auto named = last.rbegin(); named != last.rend(); ++named) ends.push_back(named->second);
  return ends;
}

}  // namespace

CostarTally tallyCostars(const MovieRecords &records, int32_t actorOffset, size_t numAtEachEnd,
                         const IdentitySchedule &schedule) {
  // The co-stars are resolved in the order of their offsets, reading the records
  // front to back: the records before them are read next to them, and reading
  // every other record as well would cost more.
  RecordIdentity identity(records, schedule);
  // castdb's note says every record is its own lookup's answer: nothing to resolve.
  if (records.listsKnownToAgree()) identity.resolveEveryRecordToItself();
  std::vector<int32_t> films = distinctFilms(records, identity, actorOffset);
  CastEntries casts = readCasts(records, films, actorOffset);
  // The cast entries met, sorted and each kept once: memory and work follow the
  // casts read, not the size of the actor file, and the memory of hundreds of
  // thousands of them comes in large pages (bulk-memory). An entry goes through
  // its slot, which reports one that is no record.
  BulkVector<int32_t> entries;
  entries.reserve(casts.entries.size());
  for (int32_t costar : casts.entries) {
    entries.push_back(static_cast<int32_t>(records.actorSlot(costar) * 4));
  }
  sortDistinct(&entries);

  // Each cast entry taken as the performer its name's lookup gives: namesakes
  // are one co-star, and the performer's own namesakes none.
  BulkVector<int32_t> listed;
  std::vector<std::pair<int32_t, int32_t>> namesakes;         // (cast entry, its record)
  std::map<std::string_view, std::vector<int32_t>> unlisted;  // name -> cast entries
  // Under castdb's note every entry is its own answer and no namesake of the
  // performer's is listed: the entries are the co-stars, and none of their
  // records need be read.
  if (records.listsKnownToAgree()) listed.swap(entries);
  for (size_t i = 0; i < entries.size(); i++) {
    if (i + kLookAhead < entries.size()) identity.prefetchActor(entries[i + kLookAhead]);
    int32_t entry = entries[i];
    int32_t found = identity.actor(entry);
    if (found == actorOffset) continue;
    if (found < 0) {
      unlisted[records.actorNameView(entry)].push_back(entry);
      continue;
    }
    if (found != entry) namesakes.push_back({entry, found});
    listed.push_back(found);
  }
  sortDistinct(&listed);
  size_t numListed = listed.size();
  size_t count = numListed + unlisted.size();

  // The ends of the list in name order. The table's records are in name order,
  // so when its offsets rise so are the listed co-stars' offsets: only the ends
  // by offset can be at the ends by name. Otherwise every one is a candidate.
  std::vector<Identity> candidates;
  // Finding out whether they rise costs a pass over the actor table, worth it
  // once reading the co-stars' names would cost more.
  bool endsByOffset =
      numListed > 2 * numAtEachEnd &&
      identity.actorOffsetsRise(numListed > records.actorCount() / kTableEntriesPerLookup);
  if (endsByOffset) {
    for (int32_t offset : endsOf(listed, numAtEachEnd, numAtEachEnd)) {
      candidates.push_back({offset, false});
    }
  } else {
    for (int32_t offset : listed) candidates.push_back({offset, false});
  }
  for (const auto &name : unlisted) candidates.push_back({name.second.front(), true});
  auto byName = [&](const Identity &a, const Identity &b) {
    return records.actorNameView(a.offset) < records.actorNameView(b.offset);
  };
  if (candidates.size() <= 2 * numAtEachEnd) {
    std::sort(candidates.begin(), candidates.end(), byName);
  } else {
    candidates = endsByName(candidates, numAtEachEnd, [&](const Identity &identity) {
      return records.actorNameView(identity.offset);
    });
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
    forEachCastEntry(casts, [&](int32_t costar, size_t film) {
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
