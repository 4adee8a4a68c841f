#include "movies/records/movie-records.h"

#include <sys/mman.h>

namespace {

std::string intToString(int num) { return std::to_string(num); }

// The year text of a stored year byte, in `digits`, without building a string.
std::string_view yearText(unsigned char yearByte, char (&digits)[4]) {
  int year = yearOfYearByte(yearByte);
  for (int i = 3; i >= 0; i--, year /= 10) digits[i] = static_cast<char>('0' + year % 10);
  return std::string_view(digits, 4);
}

}  // namespace

MovieRecords::MovieRecords(const DataBytes &actors, const std::string &actorPath,
                           const DataBytes &movies, const std::string &moviePath)
    : actors_(actors), movies_(movies), actorPath_(actorPath), moviePath_(moviePath) {}

uint32_t MovieRecords::damagedSlot(const std::string &path, int32_t offset) const {
  reportDamage(path, {DataField::kRecordOffset, offset});
  return 0;  // the record count's place, which no record shares
}

int32_t MovieRecords::recordCount(const DataBytes &file, const std::string &path) const {
  int32_t count;
  DataFault fault;
  if (decodeRecordCount(file, &count, &fault)) return count;
  reportDamage(path, fault);
  return 0;
}

// Only for entries of a table that recordCount() has found to fit its file.
int32_t MovieRecords::tableEntry(const DataBytes &file, int64_t index) const {
  int32_t offset = -1;
  DataFault fault;
  decodeTableEntry(file, index, &offset, &fault);
  return offset;
}

MovieRecords::List MovieRecords::list(const DataBytes &file, const RecordList &list) const {
  return List(file.at(list.start), list.size());
}

uint32_t MovieRecords::actorCount() const {
  return static_cast<uint32_t>(recordCount(actors_, actorPath_));
}

bool MovieRecords::actorTableRisesUpTo(int32_t actorOffset) const {
  uint32_t count = actorCount();
  int32_t previous = -1;
  for (uint32_t i = 0; i < count; i++) {
    int32_t offset = tableEntry(actors_, i);
    if (offset == actorOffset) return offset > previous;
    if (offset <= previous || offset > actorOffset) return false;
    previous = offset;
  }
  return false;
}

bool MovieRecords::actorTableRisesFrom(int32_t actorOffset) const {
  uint32_t count = actorCount();
  int64_t next = INT64_MAX;
  for (uint32_t i = count; i-- > 0;) {
    int32_t offset = tableEntry(actors_, i);
    if (offset == actorOffset) return offset < next;
    if (offset >= next || offset < actorOffset) return false;
    next = offset;
  }
  return false;
}

// The offset listed at the first table entry whose record does not sort before
// `key`, or -1 when the search ends at the end of the table. At every probe
// `sortsBefore` decodes the record afresh.
template <typename Key, typename SortsBefore>
int32_t MovieRecords::lowerBound(const DataBytes &file, const std::string &path, const Key &key,
                                 SortsBefore sortsBefore) const {
  int32_t count = recordCount(file, path);
  int32_t first = 0;
  int32_t remaining = count;
  while (remaining > 0) {
    int32_t half = remaining / 2;
    int32_t middle = first + half;
    if (sortsBefore(tableEntry(file, middle), key)) {
      first = middle + 1;
      remaining -= half + 1;
    } else {
      remaining = half;
    }
  }
  return first == count ? -1 : tableEntry(file, first);
}

int32_t MovieRecords::findActor(const std::string &name) const {
  auto actorCompare = [this](int32_t actorOffset, const std::string &key) {
    return actorNameView(actorOffset) < std::string_view(key);
  };
  int32_t actorOffset = lowerBound(actors_, actorPath_, name, actorCompare);
  return actorOffset >= 0 && actorNameView(actorOffset) == name ? actorOffset : -1;
}

int32_t MovieRecords::findMovie(const film &movie) const {
  auto filmCompare = [this](int32_t movieOffset, const film &key) {
    std::string_view title;
    unsigned char yearByte;
    if (!decodeFilmAt(movieOffset, &title, &yearByte)) return false;
    int byTitle = title.compare(key.title);
    if (byTitle != 0) return byTitle < 0;
    char digits[4];
    return yearText(yearByte, digits) < std::string_view(key.year);
  };
  int32_t movieOffset = lowerBound(movies_, moviePath_, movie, filmCompare);
  return movieOffset >= 0 && this->movie(movieOffset) == movie ? movieOffset : -1;
}

MovieRecords::List MovieRecords::credits(int32_t actorOffset) const {
  ActorRecord record;
  DataFault fault;
  if (decodeActorRecord(actors_, actorOffset, &record, &fault))
    return list(actors_, record.credits);
  reportDamage(actorPath_, fault);
  return List();
}

MovieRecords::List MovieRecords::cast(int32_t movieOffset) const {
  MovieRecord record;
  DataFault fault;
  if (decodeMovieRecord(movies_, movieOffset, &record, &fault)) return list(movies_, record.cast);
  reportDamage(moviePath_, fault);
  return List();
}

std::string_view MovieRecords::actorNameView(int32_t actorOffset) const {
  std::string_view name;
  DataFault fault;
  if (decodeActorName(actors_, actorOffset, &name, &fault)) return name;
  reportDamage(actorPath_, fault);
  return std::string_view();
}

std::string MovieRecords::actorName(int32_t actorOffset) const {
  return std::string(actorNameView(actorOffset));
}

bool MovieRecords::decodeFilmAt(int32_t movieOffset, std::string_view *title,
                                unsigned char *yearByte) const {
  DataFault fault;
  if (decodeFilm(movies_, movieOffset, title, yearByte, &fault)) return true;
  reportDamage(moviePath_, fault);
  return false;
}

film MovieRecords::movie(int32_t movieOffset) const {
  film found;
  std::string_view title;
  unsigned char yearByte;
  if (decodeFilmAt(movieOffset, &title, &yearByte)) {
    found.title = title;
    found.year = intToString(yearOfYearByte(yearByte));
  }
  return found;
}

void MovieRecords::mapMoviesAhead(int32_t firstOffset, int32_t lastOffset) const {
#ifdef MADV_POPULATE_READ
  const uintptr_t kPageBytes = 4096;
  if (firstOffset < 0 || lastOffset < firstOffset ||
      static_cast<uint32_t>(lastOffset) >= movies_.size()) {
    return;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(movies_.at(firstOffset)) & ~(kPageBytes - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(movies_.at(lastOffset)) + 1;
  madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_READ);
#else
  (void)firstOffset;
  (void)lastOffset;
#endif
}
