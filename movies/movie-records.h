// The two mapped data files read record by record, by offset: for searches that
// follow credit and cast lists from record to record instead of looking names
// and titles up. Every read is checked against its mapping; damaged data ends
// the process with imdb's "Damaged movie data file" message and status 1.
#ifndef MOVIES_MOVIE_RECORDS_H_
#define MOVIES_MOVIE_RECORDS_H_

#include <stdint.h>
#include <string.h>

#include <string>

#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/movie-data-format.h"

class MovieRecords {
 public:
  // The record offset stored at `bytes`, in this build's byte order.
  static int32_t offsetAt(const unsigned char *bytes) {
    unsigned char b[4];
    memcpy(b, bytes, 4);
    if (kDataByteOrder == ByteOrder::kBigEndian) {
      return static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 |
                                  uint32_t{b[2]} << 8 | b[3]);
    }
    return static_cast<int32_t>(uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 |
                                b[0]);
  }

  // A credit list (movie record offsets) or a cast list (actor record offsets),
  // checked once to lie inside its file.
  class List {
   public:
    List(const unsigned char *first, int16_t count)
        : first_(first), count_(count < 0 ? 0 : count) {}
    int32_t size() const { return count_; }
    int32_t operator[](int32_t index) const { return offsetAt(first_ + 4 * index); }

   private:
    const unsigned char *first_;
    int32_t count_;
  };

  // Reads the files that `db` maps; `db` must outlive this object and be ready
  // (databaseReady).
  explicit MovieRecords(const imdb &db);

  // The number of actor records, from the actor file's header.
  uint32_t actorCount() const;

  // True when the offset table, read from its start, rises up to an entry
  // equal to `actorOffset`: then every name before that performer's belongs to
  // a record at a smaller offset. Reads the table only that far.
  bool actorTableRisesUpTo(int32_t actorOffset) const;

  // True when the offset table, read back from its end, falls down to an entry
  // equal to `actorOffset`: then every name after that performer's belongs to a
  // record at a larger offset. Reads the table only that far.
  bool actorTableRisesFrom(int32_t actorOffset) const;

  // The offset of the actor record named exactly `name`, or -1.
  int32_t findActor(const std::string &name) const;

  List credits(int32_t actorOffset) const;
  List cast(int32_t movieOffset) const;
  std::string actorName(int32_t actorOffset) const;
  std::string_view actorNameView(int32_t actorOffset) const {
    return text(actors_, actorPath_, actorOffset, "performer name");
  }
  film movie(int32_t movieOffset) const;

  // Hints that the record at the offset will be read soon, so that fetching it
  // from memory overlaps other work. Reads nothing and checks nothing.
  void prefetchActor(int32_t actorOffset) const { prefetch(actors_, actorOffset); }
  void prefetchMovie(int32_t movieOffset) const { prefetch(movies_, movieOffset); }

  // Maps the pages of the movie file from `firstOffset` to `lastOffset` in one
  // go: cheaper than a fault per page when most of them will be read. Checks
  // nothing; a system without the request only loses the gain.
  void mapMoviesAhead(int32_t firstOffset, int32_t lastOffset) const;

  // Numbers for marking records, from 0 to below the slot counts: a record's
  // offset divided by 4, records starting at multiples of 4. An offset outside
  // its file or between slots is damage.
  uint32_t actorSlot(int32_t actorOffset) const { return slot(actors_, actorPath_, actorOffset); }
  uint32_t movieSlot(int32_t movieOffset) const { return slot(movies_, moviePath_, movieOffset); }
  uint32_t actorSlots() const { return actors_.size() / 4 + 1; }
  uint32_t movieSlots() const { return movies_.size() / 4 + 1; }

 private:
  static void prefetch(const DataBytes &file, int32_t offset) {
    if (offset >= 0 && static_cast<uint32_t>(offset) < file.size())
      __builtin_prefetch(file.at(offset));
  }
  uint32_t slot(const DataBytes &file, const std::string &path, int32_t offset) const {
    if (offset < 0 || static_cast<uint32_t>(offset) >= file.size() || offset % 4 != 0) {
      damaged(path, "record offset", offset);
    }
    return static_cast<uint32_t>(offset) / 4;
  }
  [[noreturn]] void damaged(const std::string &path, const char *what, int64_t position) const;
  std::string_view text(const DataBytes &file, const std::string &path, int64_t position,
                        const char *what) const;
  List list(const DataBytes &file, const std::string &path, int32_t recordOffset,
            RecordLayout layout, const char *what) const;

  const imdb &db_;
  DataBytes actors_;
  DataBytes movies_;
  std::string actorPath_;
  std::string moviePath_;
};

#endif  // MOVIES_MOVIE_RECORDS_H_
