// The one reader of the two mapped data files, record by record: imdb's lookups
// are built on it, and the searches of castlist and castchain follow credit and
// cast lists through it by offset instead of looking names and titles up.
//
// Every read is checked against its file. Damage goes to the reporter set with
// setDamageReporter(), and the read then gives what an absent record gives (no
// offset, an empty list, an empty name), so that nothing is read outside a file.
#ifndef MOVIES_RECORDS_MOVIE_RECORDS_H_
#define MOVIES_RECORDS_MOVIE_RECORDS_H_

#include <stdint.h>
#include <string.h>

#include <string>
#include <string_view>

#include "movies/imdb-utils.h"
#include "movies/records/movie-data-format.h"

class MovieRecords {
 public:
  // A credit list (movie record offsets) or a cast list (actor record offsets),
  // checked once to lie inside its file.
  class List {
   public:
    List() : first_(nullptr), count_(0) {}
    List(const unsigned char *first, int32_t count) : first_(first), count_(count) {}
    int32_t size() const { return count_; }
    int32_t operator[](int32_t index) const {
      return decodeOffset(first_ + 4 * index, kDataByteOrder);
    }

   private:
    const unsigned char *first_;
    int32_t count_;
  };

  // Reads the two files' bytes, which must outlive it; the paths name the files
  // in messages. `movieFd`, when not -1, is the open movie file that `movies`
  // maps, for reading it by copy (records/cast-reader); it must stay open as
  // long as the bytes are mapped.
  MovieRecords(const DataBytes &actors, const std::string &actorPath, const DataBytes &movies,
               const std::string &moviePath, int movieFd = -1);

  // The number of actor records, from the actor file's header.
  uint32_t actorCount() const;

  // The offset of the movie record with exactly that title and year text, or
  // -1: getCast's lower-bound search over the movie table.
  int32_t findMovie(const film &movie) const;

  // The lookups of imdb by key, over the offset tables: the table index of the
  // first entry whose record does not sort before the key (compareKeys; the
  // lower-bound search of getCredits and getCast), or the table's length.
  uint32_t actorLowerBound(std::string_view name) const;
  uint32_t movieLowerBound(const RecordKey &key) const;
  // The record that getCredits of `name` reads, or -1 when it returns false.
  int32_t lookUpActor(std::string_view name) const;
  // The record that getCast of the film `title` of `year` reads, or -1.
  int32_t lookUpMovie(std::string_view title, int year) const;
  // The offset listed at `index` of a table; index below the table's length.
  int32_t actorTableEntry(uint32_t index) const {
    return decodeOffset(actors_.at(4 + int64_t{4} * index), kDataByteOrder);
  }
  int32_t movieTableEntry(uint32_t index) const {
    return decodeOffset(movies_.at(4 + int64_t{4} * index), kDataByteOrder);
  }
  // True when the actor records at the two offsets hold the same name.
  bool sameName(int32_t actorA, int32_t actorB) const {
    return sameKey(actors_, actorPath_, actorA, actorB, 0);
  }
  // True when the movie records at the two offsets hold the same title and year.
  bool sameFilm(int32_t movieA, int32_t movieB) const {
    return sameKey(movies_, moviePath_, movieA, movieB, 1);
  }

  // The offset tables, actorCount() and movieCount() entries long.
  const unsigned char *actorTable() const { return actors_.at(4); }
  const unsigned char *movieTable() const { return movies_.at(4); }
  uint32_t actorFileSize() const { return actors_.size(); }
  uint32_t movieFileSize() const { return movies_.size(); }
  // The movie file's descriptor as given, or -1.
  int movieFileDescriptor() const { return movieFd_; }

  // The number of movie records, from the movie file's header.
  uint32_t movieCount() const;

  // True when every lookup finds the record it names and every link between a
  // performer and a film is listed on both sides (records/list-agreement): then
  // a record reached by offset is what its lookup gives, and a search may
  // follow links from either end. False on any doubt. Reads both files whole
  // the first time unless noteListsAgree() came first; the answer is kept.
  bool listsAgree() const;
  // Whether listsAgree() is known to be true without reading the files.
  bool listsKnownToAgree() const { return agreement_ == Agreement::kAgree; }
  // Takes the lists as agreeing without reading them: for files that a note
  // beside them vouches for (records/agreement-stamp).
  void noteListsAgree() { agreement_ = Agreement::kAgree; }
  // Whether each file's records are known to lie in the order of its table,
  // their offsets rising through it, as castdb's note vouches.
  bool recordsKnownInTableOrder() const { return recordsInTableOrder_; }
  void noteRecordsInTableOrder() { recordsInTableOrder_ = true; }
  // The year of the film at `movieOffset`, as getMovie decodes it.
  int movieYear(int32_t movieOffset) const;
  std::string_view movieTitle(int32_t movieOffset) const {
    std::string_view title;
    if (movies_.readText(movieOffset, &title)) return title;
    return damagedText(moviePath_, {DataField::kFilmTitle, movieOffset});
  }

  List credits(int32_t actorOffset) const;
  List cast(int32_t movieOffset) const;
  std::string actorName(int32_t actorOffset) const;
  // Inline: every probe of a lookup by name reads one.
  std::string_view actorNameView(int32_t actorOffset) const {
    std::string_view name;
    DataFault fault;
    if (decodeActorName(actors_, actorOffset, &name, &fault)) return name;
    return damagedText(actorPath_, fault);
  }
  film movie(int32_t movieOffset) const;

  // Hints that the record at the offset will be read soon, so that fetching it
  // from memory overlaps other work. Reads nothing and checks nothing.
  // Always inlined: a call of a function that only prefetches counts as doing
  // nothing, and the compiler drops it.
  __attribute__((always_inline)) void prefetchActor(int32_t actorOffset) const {
    prefetch(actors_, actorOffset);
  }
  __attribute__((always_inline)) void prefetchMovie(int32_t movieOffset) const {
    prefetch(movies_, movieOffset);
  }

  // Maps the pages of the actor file from `firstOffset` to `lastOffset` in
  // one go: cheaper than a fault per page when most of them will be read.
  // Offsets outside the file map nothing; a system without the request only
  // loses the gain.
  void mapActorsAhead(int32_t firstOffset, int32_t lastOffset) const;

  // Numbers for marking records, from 0 to below the slot counts: a record's
  // offset divided by 4, records starting at multiples of 4. An offset outside
  // its file or between slots is damage.
  uint32_t actorSlot(int32_t actorOffset) const { return slot(actors_, actorPath_, actorOffset); }
  uint32_t movieSlot(int32_t movieOffset) const { return slot(movies_, moviePath_, movieOffset); }
  uint32_t actorSlots() const { return actors_.size() / 4 + 1; }
  uint32_t movieSlots() const { return movies_.size() / 4 + 1; }

 private:
  __attribute__((always_inline)) static void prefetch(const DataBytes &file, int32_t offset) {
    if (offset >= 0 && static_cast<uint32_t>(offset) < file.size())
      __builtin_prefetch(file.at(offset));
  }
  // Inline: the searches take a slot for every list entry they follow.
  uint32_t slot(const DataBytes &file, const std::string &path, int32_t offset) const {
    if (!isRecordSlot(offset, file.size())) return damagedSlot(path, offset);
    return static_cast<uint32_t>(offset) / 4;
  }
  uint32_t damagedSlot(const std::string &path, int32_t offset) const;
  // Compares the texts at `a` and `b` and, when they are equal, the `extra` bytes
  // after their NULs: eight bytes at a time while no NUL is among them.
  bool sameKey(const DataBytes &file, const std::string &path, int32_t a, int32_t b,
               uint32_t extra) const {
    int32_t later = a > b ? a : b;
    if (a < 0 || b < 0 || static_cast<uint32_t>(later) >= file.size()) {
      return damagedKey(path, DataField::kRecordText, a < 0 ? a : b < 0 ? b : later);
    }
    const unsigned char *p = file.at(a), *q = file.at(b);
    uint32_t limit = file.size() - static_cast<uint32_t>(later);
    uint32_t i = 0;
    for (; limit - i >= 8; i += 8) {
      uint64_t x, y;
      memcpy(&x, p + i, 8);
      memcpy(&y, q + i, 8);
      const uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
      if (x != y || ((x - kOnes) & ~x & kHighs) != 0) break;
    }
    for (;; i++) {
      if (i >= limit) return damagedKey(path, DataField::kRecordText, later);
      if (p[i] != q[i]) return false;
      if (p[i] == 0) {
        if (extra >= limit - i) return damagedKey(path, DataField::kYearByte, later);
        for (uint32_t k = 1; k <= extra; k++) {
          if (p[i + k] != q[i + k]) return false;
        }
        return true;
      }
    }
  }
  bool damagedKey(const std::string &path, DataField field, int64_t position) const;
  std::string_view damagedText(const std::string &path, const DataFault &fault) const;
  int32_t recordCount(const DataBytes &file, const std::string &path) const;
  bool decodeFilmAt(int32_t movieOffset, std::string_view *title, unsigned char *yearByte) const;
  List list(const DataBytes &file, const RecordList &list) const;

  DataBytes actors_;
  DataBytes movies_;
  std::string actorPath_;
  std::string moviePath_;
  int movieFd_;
  enum class Agreement { kUnknown, kAgree, kDisagree };
  mutable Agreement agreement_ = Agreement::kUnknown;  // listsAgree(), once known
  bool recordsInTableOrder_ = false;
};

#endif  // MOVIES_RECORDS_MOVIE_RECORDS_H_
