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
      return static_cast<int32_t>(decodeUnsigned(first_ + 4 * index, 4, kDataByteOrder));
    }

   private:
    const unsigned char *first_;
    int32_t count_;
  };

  // Reads the two files' bytes, which must outlive it; the paths name the files
  // in messages.
  MovieRecords(const DataBytes &actors, const std::string &actorPath, const DataBytes &movies,
               const std::string &moviePath);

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

  // The offset of the actor record named exactly `name`, or -1: a lower-bound
  // search over the actor table.
  int32_t findActor(const std::string &name) const;

  // The offset of the movie record with exactly that title and year, or -1: a
  // lower-bound search over the movie table.
  int32_t findMovie(const film &movie) const;

  List credits(int32_t actorOffset) const;
  List cast(int32_t movieOffset) const;
  std::string actorName(int32_t actorOffset) const;
  std::string_view actorNameView(int32_t actorOffset) const;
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
  // Inline: the searches take a slot for every list entry they follow.
  uint32_t slot(const DataBytes &file, const std::string &path, int32_t offset) const {
    if (offset < 0 || static_cast<uint32_t>(offset) >= file.size() || offset % 4 != 0) {
      return damagedSlot(path, offset);
    }
    return static_cast<uint32_t>(offset) / 4;
  }
  uint32_t damagedSlot(const std::string &path, int32_t offset) const;
  int32_t recordCount(const DataBytes &file, const std::string &path) const;
  int32_t tableEntry(const DataBytes &file, int64_t index) const;
  template <typename Key, typename SortsBefore>
  int32_t lowerBound(const DataBytes &file, const std::string &path, const Key &key,
                     SortsBefore sortsBefore) const;
  bool decodeFilmAt(int32_t movieOffset, std::string_view *title, unsigned char *yearByte) const;
  List list(const DataBytes &file, const RecordList &list) const;

  DataBytes actors_;
  DataBytes movies_;
  std::string actorPath_;
  std::string moviePath_;
};

#endif  // MOVIES_RECORDS_MOVIE_RECORDS_H_
