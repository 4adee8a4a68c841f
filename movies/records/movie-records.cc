#include "movies/records/movie-records.h"

#include <sys/mman.h>
#include <unistd.h>

#include "movies/records/list-agreement.h"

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
                           const DataBytes &movies, const std::string &moviePath, int movieFd)
    : actors_(actors),
      movies_(movies),
      actorPath_(actorPath),
      moviePath_(moviePath),
      movieFd_(movieFd) {}

bool MovieRecords::damagedKey(const std::string &path, DataField field, int64_t position) const {
  reportDamage(path, {field, position});
  return false;
}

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

MovieRecords::List MovieRecords::list(const DataBytes &file, const RecordList &list) const {
  return List(file.at(list.start), list.size());
}

uint32_t MovieRecords::actorCount() const {
  return static_cast<uint32_t>(recordCount(actors_, actorPath_));
}

uint32_t MovieRecords::movieCount() const {
  return static_cast<uint32_t>(recordCount(movies_, moviePath_));
}

namespace {

// The standard lower-bound search over `count` table entries: the first entry
// for which sortsBefore(entry) is false, or `count`. At every probe
// `sortsBefore` decodes the record afresh.
template <typename SortsBefore>
uint32_t lowerBound(uint32_t count, SortsBefore sortsBefore) {
  uint32_t first = 0, remaining = count;
  while (remaining > 0) {
    uint32_t half = remaining / 2, middle = first + half;
    if (sortsBefore(middle)) {
      first = middle + 1;
      remaining -= half + 1;
    } else {
      remaining = half;
    }
  }
  return first;
}

}  // namespace

uint32_t MovieRecords::actorLowerBound(std::string_view name) const {
  return lowerBound(actorCount(), [&](uint32_t index) {
    return keySortsBefore({actorNameView(actorTableEntry(index)), 0}, {name, 0});
  });
}

// One decode a probe: a damaged record is reported once and sorts with the key.
uint32_t MovieRecords::movieLowerBound(const RecordKey &key) const {
  return lowerBound(movieCount(), [&](uint32_t index) {
    std::string_view title;
    unsigned char yearByte;
    if (!decodeFilmAt(movieTableEntry(index), &title, &yearByte)) return false;
    return keySortsBefore({title, yearOfYearByte(yearByte)}, key);
  });
}

int32_t MovieRecords::lookUpActor(std::string_view name) const {
  uint32_t count = actorCount();  // a damaged header is reported once: it reads as empty
  uint32_t index = count == 0 ? 0 : actorLowerBound(name);
  if (index == count) return -1;
  int32_t offset = actorTableEntry(index);
  return actorNameView(offset) == name ? offset : -1;
}

int32_t MovieRecords::lookUpMovie(std::string_view title, int year) const {
  uint32_t count = movieCount();
  uint32_t index = count == 0 ? 0 : movieLowerBound({title, year});
  if (index == count) return -1;
  int32_t offset = movieTableEntry(index);
  return movieTitle(offset) == title && movieYear(offset) == year ? offset : -1;
}

// getCast's search orders years as texts, and a key's year need not have four
// digits: a stored year sorts before the key's text exactly when it is below
// the first storable year whose text does not, so the search by that year
// makes the very same probes.
int32_t MovieRecords::findMovie(const film &movie) const {
  int threshold = kFirstStorableYear;
  char digits[4];
  while (threshold <= kLastStorableYear &&
         yearText(static_cast<unsigned char>(threshold - 1900), digits) < movie.year) {
    threshold++;
  }
  uint32_t count = movieCount();  // a damaged header is reported once: it reads as empty
  uint32_t index = count == 0 ? 0 : movieLowerBound({movie.title, threshold});
  if (index == count) return -1;
  int32_t offset = movieTableEntry(index);
  return this->movie(offset) == movie ? offset : -1;
}

bool MovieRecords::listsAgree() const {
  if (agreement_ == Agreement::kUnknown) {
    agreement_ = ::listsAgree(actors_, movies_) ? Agreement::kAgree : Agreement::kDisagree;
  }
  return agreement_ == Agreement::kAgree;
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

std::string_view MovieRecords::damagedText(const std::string &path, const DataFault &fault) const {
  reportDamage(path, fault);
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

int MovieRecords::movieYear(int32_t movieOffset) const {
  std::string_view title;
  unsigned char yearByte = 0;
  decodeFilmAt(movieOffset, &title, &yearByte);
  return yearOfYearByte(yearByte);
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

void MovieRecords::mapActorsAhead(int32_t firstOffset, int32_t lastOffset) const {
#ifdef MADV_POPULATE_READ
  const uintptr_t kPageBytes = 4096;
  if (firstOffset < 0 || lastOffset < firstOffset ||
      static_cast<uint32_t>(lastOffset) >= actors_.size()) {
    return;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(actors_.at(firstOffset)) & ~(kPageBytes - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(actors_.at(lastOffset)) + 1;
  madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_READ);
#else
  (void)firstOffset;
  (void)lastOffset;
#endif
}
