#include "movies/imdb.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <string_view>

#include "movies/movie-data-format.h"
#include "support/regular-file.h"

const char *const imdb::kActorFileName = "actordata";
const char *const imdb::kMovieFileName = "moviedata";

namespace {

const int64_t kTableStart = 4;  // the offset table follows the record count

// One mapped data file as the lookups read it: a read that does not lie inside the
// mapping ends the program with a message naming the file.
class MappedFile {
 public:
  MappedFile(const void *map, uint32_t size, const std::string &path)
      : bytes_(static_cast<const unsigned char *>(map), map == MAP_FAILED ? 0 : size,
               kDataByteOrder),
        path_(path) {}

  int32_t int32At(int64_t position, const char *what) const {
    int32_t value;
    if (!bytes_.readInt32(position, &value)) outside(position, what);
    return value;
  }

  int16_t int16At(int64_t position, const char *what) const {
    int16_t value;
    if (!bytes_.readInt16(position, &value)) outside(position, what);
    return value;
  }

  unsigned char byteAt(int64_t position, const char *what) const {
    unsigned char value;
    if (!bytes_.readByte(position, &value)) outside(position, what);
    return value;
  }

  std::string_view textAt(int64_t position, const char *what) const {
    std::string_view text;
    if (!bytes_.readText(position, &text)) outside(position, what);
    return text;
  }

  int32_t recordCount() const { return int32At(0, "record count"); }

  // The offset of the record listed at `index` of the offset table.
  int32_t tableEntry(int32_t index) const {
    return int32At(kTableStart + int64_t{4} * index, "offset table entry");
  }

  // Where the list of the record at `recordOffset` lies, and how long it is; a
  // negative count lists nothing.
  struct List {
    int64_t start;
    int16_t count;
  };
  List listOf(int32_t recordOffset, RecordLayout layout, const char *countName,
              const char *listName) const {
    List list{int64_t{recordOffset} + layout.listPosition,
              int16At(int64_t{recordOffset} + layout.countPosition, countName)};
    if (!bytes_.holds(list.start, int64_t{4} * std::max<int16_t>(list.count, 0))) {
      outside(list.start, listName);
    }
    return list;
  }

  int32_t listEntry(const List &list, int16_t index) const {
    return int32At(list.start + int64_t{4} * index, "list entry");
  }

 private:
  [[noreturn]] void outside(int64_t position, const char *what) const {
    exitOnDamagedData(path_, what, position);
  }

  DataBytes bytes_;
  const std::string &path_;
};

std::string intToString(int num) { return std::to_string(num); }

std::string &getActor(const MappedFile &actorFile, int32_t actorOffset, std::string &actor) {
  actor = actorFile.textAt(actorOffset, "performer name");
  return actor;
}

// The year text of a stored year byte, in `digits`, without building a string.
std::string_view yearText(unsigned char yearByte, char (&digits)[4]) {
  int year = yearOfYearByte(yearByte);
  for (int i = 3; i >= 0; i--, year /= 10) digits[i] = static_cast<char>('0' + year % 10);
  return std::string_view(digits, 4);
}

unsigned char yearByteAfter(const MappedFile &movieFile, int32_t movieOffset,
                            std::string_view title) {
  return movieFile.byteAt(int64_t{movieOffset} + static_cast<int64_t>(title.size()) + 1,
                          "year byte");
}

film &getMovie(const MappedFile &movieFile, int32_t movieOffset, film &movie) {
  std::string_view title = movieFile.textAt(movieOffset, "film title");
  movie.title = title;
  movie.year = intToString(yearOfYearByte(yearByteAfter(movieFile, movieOffset, title)));
  return movie;
}

class actorCompare {
 public:
  explicit actorCompare(const MappedFile &actorFile) : actorFile(actorFile) {}

  bool operator()(int32_t actorOffset, const std::string &key) const {
    return actorFile.textAt(actorOffset, "performer name") < std::string_view(key);
  }

 private:
  const MappedFile &actorFile;
};

class filmCompare {
 public:
  explicit filmCompare(const MappedFile &movieFile) : movieFile(movieFile) {}

  bool operator()(int32_t movieOffset, const film &key) const {
    std::string_view title = movieFile.textAt(movieOffset, "film title");
    int byTitle = title.compare(key.title);
    if (byTitle != 0) return byTitle < 0;
    char digits[4];
    return yearText(yearByteAfter(movieFile, movieOffset, title), digits) <
           std::string_view(key.year);
  }

 private:
  const MappedFile &movieFile;
};

// Sets `recordOffset` to the offset listed at the first table entry whose record
// does not sort before `key`; false when the search ends at the end of the table.
template <typename Key, typename Compare>
bool lowerBound(const MappedFile &file, const Key &key, Compare sortsBefore,
                int32_t *recordOffset) {
  int32_t first = 0;
  int32_t remaining = file.recordCount();
  while (remaining > 0) {
    int32_t half = remaining / 2;
    int32_t middle = first + half;
    if (sortsBefore(file.tableEntry(middle), key)) {
      first = middle + 1;
      remaining -= half + 1;
    } else {
      remaining = half;
    }
  }
  if (first == file.recordCount()) return false;
  *recordOffset = file.tableEntry(first);
  return true;
}

// Why a mapped file cannot be used at all, or "" when its header count fits.
std::string headerDamage(const void *map, uint32_t size, const std::string &path) {
  const std::string prefix = "Damaged movie data file " + path + ": ";
  if (map == MAP_FAILED) {
    return prefix + (size == 0 ? "the file is empty" : "the file cannot be mapped");
  }
  int32_t count;
  DataBytes bytes(static_cast<const unsigned char *>(map), size, kDataByteOrder);
  if (!bytes.readInt32(0, &count)) return prefix + "the file is too short for its record count";
  if (count < 0 || !bytes.holds(kTableStart, int64_t{4} * count)) {
    return prefix + "its header counts " + intToString(count) +
           " records, more than the file holds (damaged, or data of the other byte order)";
  }
  return "";
}

}  // namespace

imdb::imdb(const std::string &directory) {
  actorFile = acquireFileMap(directory + "/" + kActorFileName, actorInfo);
  movieFile = acquireFileMap(directory + "/" + kMovieFileName, movieInfo);
}

bool imdb::good() const { return actorInfo.fd != -1 && movieInfo.fd != -1; }

std::string imdb::damage() const {
  std::string actorDamage = headerDamage(actorFile, actorInfo.fileSize, actorInfo.path);
  return actorDamage.empty() ? headerDamage(movieFile, movieInfo.fileSize, movieInfo.path)
                             : actorDamage;
}

int32_t imdb::findActorOffset(const std::string &player) const {
  MappedFile actors(actorFile, actorInfo.fileSize, actorInfo.path);
  int32_t actorOffset;
  if (!lowerBound(actors, player, actorCompare(actors), &actorOffset)) return -1;
  return actors.textAt(actorOffset, "performer name") == player ? actorOffset : -1;
}

bool imdb::getCredits(const std::string &player, std::vector<film> &films) const {
  films.clear();
  int32_t actorOffset = findActorOffset(player);
  if (actorOffset < 0) return false;
  MappedFile actors(actorFile, actorInfo.fileSize, actorInfo.path);
  MappedFile movies(movieFile, movieInfo.fileSize, movieInfo.path);
  std::string_view name = actors.textAt(actorOffset, "performer name");
  MappedFile::List credits =
      actors.listOf(actorOffset, actorRecordLayout(name.size()), "credit count", "credit list");
  film movie;
  for (int16_t i = 0; i < credits.count; i++) {
    films.push_back(getMovie(movies, actors.listEntry(credits, i), movie));
  }
  return true;
}

bool imdb::getCast(const film &movie, std::vector<std::string> &players) const {
  players.clear();
  MappedFile actors(actorFile, actorInfo.fileSize, actorInfo.path);
  MappedFile movies(movieFile, movieInfo.fileSize, movieInfo.path);
  int32_t movieOffset;
  if (!lowerBound(movies, movie, filmCompare(movies), &movieOffset)) return false;
  film stored;
  if (!(getMovie(movies, movieOffset, stored) == movie)) return false;
  MappedFile::List cast =
      movies.listOf(movieOffset, movieRecordLayout(stored.title.size()), "cast count", "cast list");
  std::string player;
  for (int16_t i = 0; i < cast.count; i++) {
    players.push_back(getActor(actors, movies.listEntry(cast, i), player));
  }
  return true;
}

imdb::~imdb() {
  releaseFileMap(actorInfo);
  releaseFileMap(movieInfo);
}

const void *imdb::acquireFileMap(const std::string &fileName, struct fileInfo &info) {
  // A file too large for a 32-bit size is left unmapped, as an empty one is.
  const off_t kLargestMappable = std::numeric_limits<uint32_t>::max();
  info.path = fileName;
  info.fileMap = MAP_FAILED;
  // A folder or a named pipe in its place counts as a file that did not open.
  std::string notOpened;
  openRegularFile(fileName, &info.fd, &notOpened);
  struct stat status;
  bool sized = info.fd != -1 && fstat(info.fd, &status) == 0;
  info.fileSize = sized ? static_cast<uint32_t>(std::min(status.st_size, kLargestMappable)) : 0;
  if (sized && status.st_size > 0 && status.st_size <= kLargestMappable) {
    info.fileMap = mmap(nullptr, info.fileSize, PROT_READ, MAP_SHARED, info.fd, 0);
  }
  return info.fileMap;
}

void imdb::releaseFileMap(struct fileInfo &info) {
  if (info.fileMap != MAP_FAILED) munmap(const_cast<void *>(info.fileMap), info.fileSize);
  if (info.fd != -1) close(info.fd);
}

bool databaseReady(const imdb &db) {
  if (!db.good()) {
    std::cerr << "Data directory not found!  Aborting..." << std::endl;
    return false;
  }
  std::string damage = db.damage();
  if (!damage.empty()) {
    std::cerr << damage << std::endl;
    return false;
  }
  return true;
}
