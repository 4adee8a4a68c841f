/*
 * Reads records from the two mapped files by offset through two DataBytes windows, one per file.
 * Each accessor checks its reads and passes any failure to damaged(), which does not return. A
 * caller therefore only ever gets data that lay inside the file. Lookups by name or title do a
 * lower-bound search over the sorted offset table. The header counts are re-read and re-checked on
 * each call.
 */
#include "movies/movie-records.h"

#include <sys/mman.h>

// Both windows use this build's byte order; the paths are kept only for damage messages.
MovieRecords::MovieRecords(const imdb &db)
    : db_(db),
      actors_(static_cast<const unsigned char *>(db.actorFile), db.actorInfo.fileSize,
              kDataByteOrder),
      movies_(static_cast<const unsigned char *>(db.movieFile), db.movieInfo.fileSize,
              kDataByteOrder),
      actorPath_(db.actorInfo.path),
      moviePath_(db.movieInfo.path) {}

void MovieRecords::damaged(const std::string &path, const char *what, int64_t position) const {
  exitOnDamagedData(path, what, position);
}

std::string_view MovieRecords::text(const DataBytes &file, const std::string &path,
                                    int64_t position, const char *what) const {
  std::string_view found;
  // damaged() does not return, so found is returned only after a successful read.
  if (!file.readText(position, &found)) damaged(path, what, position);
  return found;
}

MovieRecords::List MovieRecords::list(const DataBytes &file, const std::string &path,
                                      int32_t recordOffset, RecordLayout layout,
                                      const char *what) const {
  int16_t count;
  // Sums are done in int64 so that an offset such as 0x7FFFFFFF plus a layout position cannot
  // overflow.
  int64_t countPosition = int64_t{recordOffset} + layout.countPosition;
  if (!file.readInt16(countPosition, &count)) damaged(path, what, countPosition);
  int64_t listPosition = int64_t{recordOffset} + layout.listPosition;
  // A negative count is checked as an empty list, matching List's own clamping to 0.
  if (!file.holds(listPosition, int64_t{4} * (count < 0 ? 0 : count))) {
    damaged(path, what, listPosition);
  }
  return List(file.at(listPosition), count);
}

uint32_t MovieRecords::actorCount() const {
  int32_t count;
  // Checks that the count is non-negative and that the whole table fits after the 4-byte header;
  // offsetAt below then reads entries unchecked.
  if (!actors_.readInt32(0, &count) || count < 0 || !actors_.holds(4, int64_t{4} * count)) {
    damaged(actorPath_, "offset table", 4);
  }
  return static_cast<uint32_t>(count);
}

// For table 16, 28, 40 and offset 28: 16 > -1, then 28 matches and 28 > 16 gives true. An offset
// of 30 stops at 40 > 30 with false.
bool MovieRecords::actorTableRisesUpTo(int32_t actorOffset) const {
  uint32_t count = actorCount();
  int32_t previous = -1;
  for (uint32_t i = 0; i < count; i++) {
    int32_t offset = offsetAt(actors_.at(4 + int64_t{4} * i));
    if (offset == actorOffset) return offset > previous;
    if (offset <= previous || offset > actorOffset) return false;
    previous = offset;
  }
  return false;
}

bool MovieRecords::actorTableRisesFrom(int32_t actorOffset) const {
  uint32_t count = actorCount();
  int64_t next = INT64_MAX;
  // Counting down with i-- > 0 visits count-1 to 0 without the unsigned counter wrapping.
  for (uint32_t i = count; i-- > 0;) {
    int32_t offset = offsetAt(actors_.at(4 + int64_t{4} * i));
    if (offset == actorOffset) return offset < next;
    if (offset >= next || offset < actorOffset) return false;
    next = offset;
  }
  return false;
}

int32_t MovieRecords::findActor(const std::string &name) const { return db_.findActorOffset(name); }

uint32_t MovieRecords::movieCount() const {
  int32_t count;
  if (!movies_.readInt32(0, &count) || count < 0 || !movies_.holds(4, int64_t{4} * count)) {
    damaged(moviePath_, "offset table", 4);
  }
  return static_cast<uint32_t>(count);
}

namespace {

// The standard lower-bound search over `count` table entries: the first entry
// for which sortsBefore(entry) is false, or `count`.
template <typename SortsBefore>
uint32_t lowerBound(uint32_t count, SortsBefore sortsBefore) {
  // For 3 entries that all sort before the key: middle 1 gives first 2 and remaining 1, then
  // middle 2 gives first 3, which is the count, meaning no entry.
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
    // A title match falls through to the year, so equal titles order by year.
    int byTitle = movieTitle(offset).compare(title);
    // Every year has four digits: the order of the year texts is that of the numbers.
    return byTitle != 0 ? byTitle < 0 : movieYear(offset) < year;
  });
}

int32_t MovieRecords::lookUpActor(std::string_view name) const {
  uint32_t index = actorLowerBound(name);
  // An index equal to the count means every name sorts before this one.
  if (index == actorCount()) return -1;
  int32_t offset = actorTableEntry(index);
  return actorNameView(offset) == name ? offset : -1;
}

int32_t MovieRecords::lookUpMovie(std::string_view title, int year) const {
  uint32_t index = movieLowerBound(title, year);
  if (index == movieCount()) return -1;
  int32_t offset = movieTableEntry(index);
  return movieTitle(offset) == title && movieYear(offset) == year ? offset : -1;
}

int MovieRecords::movieYear(int32_t movieOffset) const {
  std::string_view title = movieTitle(movieOffset);
  unsigned char yearByte;
  // The year byte sits right after the title's NUL.
  int64_t yearPosition = int64_t{movieOffset} + title.size() + 1;
  if (!movies_.readByte(yearPosition, &yearByte)) damaged(moviePath_, "year byte", yearPosition);
  return yearOfYearByte(yearByte);
}

MovieRecords::List MovieRecords::credits(int32_t actorOffset) const {
  std::string_view name = text(actors_, actorPath_, actorOffset, "performer name");
  // The name's length fixes where the count and list lie.
  return list(actors_, actorPath_, actorOffset, actorRecordLayout(name.size()), "credit list");
}

MovieRecords::List MovieRecords::cast(int32_t movieOffset) const {
  std::string_view title = text(movies_, moviePath_, movieOffset, "film title");
  return list(movies_, moviePath_, movieOffset, movieRecordLayout(title.size()), "cast list");
}

std::string MovieRecords::actorName(int32_t actorOffset) const {
  return std::string(actorNameView(actorOffset));
}

film MovieRecords::movie(int32_t movieOffset) const {
  film found;
  std::string_view title = text(movies_, moviePath_, movieOffset, "film title");
  unsigned char yearByte;
  // Same year read as movieYear, done inline so the title is read only once.
  int64_t yearPosition = int64_t{movieOffset} + title.size() + 1;
  if (!movies_.readByte(yearPosition, &yearByte)) damaged(moviePath_, "year byte", yearPosition);
  found.title = title;
  found.year = std::to_string(yearOfYearByte(yearByte));
  return found;
}

void MovieRecords::mapMoviesAhead(int32_t firstOffset, int32_t lastOffset) const {
#ifdef MADV_POPULATE_READ
  const uintptr_t kPageBytes = 4096;
  // Out-of-range offsets make this a no-op rather than a damage report.
  if (firstOffset < 0 || lastOffset < firstOffset ||
      static_cast<uint32_t>(lastOffset) >= movies_.size()) {
    return;
  }
  // The start is rounded down to its page boundary; the length runs to one past lastOffset's byte.
  uintptr_t start = reinterpret_cast<uintptr_t>(movies_.at(firstOffset)) & ~(kPageBytes - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(movies_.at(lastOffset)) + 1;
  madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_READ);
#else
  (void)firstOffset;
  (void)lastOffset;
#endif
}
