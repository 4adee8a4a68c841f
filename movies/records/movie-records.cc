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
                           const DataBytes &movies, const std::string &moviePath)
    : actors_(actors), movies_(movies), actorPath_(actorPath), moviePath_(moviePath) {}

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

bool MovieRecords::actorTableRisesUpTo(int32_t actorOffset) const {
  uint32_t count = actorCount();
  int32_t previous = -1;
  for (uint32_t i = 0; i < count; i++) {
    int32_t offset = actorTableEntry(i);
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
    int32_t offset = actorTableEntry(i);
    if (offset == actorOffset) return offset < next;
    if (offset >= next || offset < actorOffset) return false;
    next = offset;
  }
  return false;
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
  return lowerBound(actorCount(),
                    [&](uint32_t index) { return actorNameView(actorTableEntry(index)) < name; });
}

uint32_t MovieRecords::movieLowerBound(std::string_view title, int year) const {
  return lowerBound(movieCount(), [&](uint32_t index) {
    int32_t offset = movieTableEntry(index);
    int byTitle = movieTitle(offset).compare(title);
    // Every year has four digits: the order of the year texts is that of the numbers.
    return byTitle != 0 ? byTitle < 0 : movieYear(offset) < year;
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
  uint32_t index = count == 0 ? 0 : movieLowerBound(title, year);
  if (index == count) return -1;
  int32_t offset = movieTableEntry(index);
  return movieTitle(offset) == title && movieYear(offset) == year ? offset : -1;
}

// getCast's search compares the year as text: a key's year need not have four
// digits.
int32_t MovieRecords::findMovie(const film &movie) const {
  auto filmCompare = [&](uint32_t index) {
    std::string_view title;
    unsigned char yearByte;
    if (!decodeFilmAt(movieTableEntry(index), &title, &yearByte)) return false;
    int byTitle = title.compare(movie.title);
    if (byTitle != 0) return byTitle < 0;
    char digits[4];
    return yearText(yearByte, digits) < std::string_view(movie.year);
  };
  uint32_t count = movieCount();
  uint32_t index = lowerBound(count, filmCompare);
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
