// What the lookups of imdb give for records reached by offset. A search that
// follows credit and cast lists by offset must treat each record it reaches as
// what getCredits of its name or getCast of its title and year would read: the
// record itself when the lower-bound search over the offset table finds it,
// otherwise the record that search finds (a namesake listed in the table), or
// nothing. Performers are told apart by name, films by title and year.
//
// The cost follows the size of the search, in steps:
//  1. Each record is resolved by that very search (about log2 of the table's
//     length reads) until the lookups have cost about as much as one pass over
//     both offset tables (one lookup per kTableEntriesPerLookup entries).
//  2. That pass marks, in per-search bitmaps, the records that the tables list.
//     When a table's offsets rise (every writer that lays records out in table
//     order), a listed record is what the lookup of its key finds unless the
//     entry before it in the table has the same key, which is told by reading
//     that one record, next to the one being resolved.
//  3. With the marking, unless the search reads its records in file order
//     anyway (castlist), one pass over the records in table order reads every
//     key and unmarks the namesakes that follow another: then a listed record
//     is what its lookup finds, told by one bit.
// Records left out of a table, and namesakes, are resolved by a lookup at every
// step. The tables are trusted to be in ascending order, as the format requires.
#ifndef MOVIES_RECORDS_RECORD_IDENTITY_H_
#define MOVIES_RECORDS_RECORD_IDENTITY_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string_view>

#include "movies/records/movie-records.h"
#include "movies/records/slot-set.h"

inline constexpr size_t kTableEntriesPerLookup = 512;

// When a RecordIdentity takes steps 2 and 3: after how many lookups it marks
// the tables, and after how many resolutions by the marks it then reads them
// whole; 0 for at once, SIZE_MAX for never.
struct IdentitySchedule {
  size_t lookupsBeforeMarking;
  size_t resolutionsBeforeReading;

  // The programs' steps, by the tables' length as above, reading the tables
  // whole together with the marking; `readWhole` false leaves out step 3, for
  // searches that read records in file order anyway.
  static IdentitySchedule scaledTo(const MovieRecords &records, bool readWhole);
  // Marks after `lookups` lookups and reads whole after as many resolutions
  // more (never when `readWhole` is false): for tests that reach each step.
  static IdentitySchedule after(size_t lookups, bool readWhole);
};

class RecordIdentity {
 public:
  RecordIdentity(const MovieRecords &records, const IdentitySchedule &schedule);

  // The actor record that getCredits of the name stored at `actorOffset` reads,
  // or -1 when that lookup returns false.
  int32_t actor(int32_t actorOffset) {
    if (everyRecordItsOwn_) return actorOffset;
    if (actorsMarked()) {
      uint32_t slot = records_.actorSlot(actorOffset);
      if (actorsListed_->contains(slot)) {
        if (scanned_) return actorOffset;
        countResolution();
        int64_t before = actorsListed_->lastBefore(slot);
        if (before < 0 || !records_.sameName(static_cast<int32_t>(before * 4), actorOffset)) {
          return actorOffset;
        }
      }
    }
    return lookUpActor(records_.actorNameView(actorOffset));
  }

  // The movie record that getCast of the film stored at `movieOffset` reads, or -1.
  int32_t movie(int32_t movieOffset) {
    if (everyRecordItsOwn_) return movieOffset;
    if (moviesMarked()) {
      uint32_t slot = records_.movieSlot(movieOffset);
      if (moviesListed_->contains(slot)) {
        if (scanned_) return movieOffset;
        countResolution();
        int64_t before = moviesListed_->lastBefore(slot);
        if (before < 0 || !records_.sameFilm(static_cast<int32_t>(before * 4), movieOffset)) {
          return movieOffset;
        }
      }
    }
    countLookup();
    return records_.lookUpMovie(records_.movieTitle(movieOffset), records_.movieYear(movieOffset));
  }

  // getCredits of `name`: counted like the lookups above.
  int32_t lookUpActor(std::string_view name) {
    countLookup();
    return records_.lookUpActor(name);
  }

  // True once the table is marked and its offsets rise: then listedInActorTable
  // answers, for the records that the table lists but namesakes that follow
  // another once the tables have been read whole. Once every record resolves to
  // itself, every record counts as listed.
  bool actorsMarked() const { return actorsRise_ || everyRecordItsOwn_; }
  // True when the actor table's offsets rise strictly, so that the records'
  // offsets are in name order: known from castdb's note or once the tables are
  // marked, else read from the actor table in one pass when `readIfUnknown`,
  // else false.
  bool actorOffsetsRise(bool readIfUnknown);
  bool moviesMarked() const { return moviesRise_ || everyRecordItsOwn_; }
  bool listedInActorTable(int32_t actorOffset) const {
    return everyRecordItsOwn_ ||
           (actorsListed_ && actorsListed_->contains(records_.actorSlot(actorOffset)));
  }

  // Hints that the record at the offset will be resolved soon (prefetchActor),
  // or what resolving it reads beyond the record itself (prefetchMovieAround):
  // its mark, or before the tables are read whole the record before it.
  // Always inlined: a call of a function that only prefetches counts as doing
  // nothing, and the compiler drops it.
  __attribute__((always_inline)) void prefetchActor(int32_t actorOffset) const {
    records_.prefetchActor(actorOffset);
    if (actorsRise_ && !everyRecordItsOwn_) {
      if (!scanned_) records_.prefetchActor(actorOffset - 64);  // where the record before starts
      actorsListed_->prefetch(static_cast<uint32_t>(actorOffset) / 4);
    }
  }
  __attribute__((always_inline)) void prefetchMovieAround(int32_t movieOffset) const {
    if (!moviesRise_ || everyRecordItsOwn_) return;
    if (scanned_) {
      moviesListed_->prefetch(static_cast<uint32_t>(movieOffset) / 4);
    } else {
      records_.prefetchMovie(movieOffset - 64);
      records_.prefetchMovie(movieOffset - 128);
    }
  }

  // Step 2 now, whatever the count of lookups.
  void markTables();

  // For files whose lists agree (MovieRecords::listsAgree): every record
  // reached by offset is then its own lookup's answer, and nothing more is
  // looked up or marked.
  void resolveEveryRecordToItself() { everyRecordItsOwn_ = true; }

 private:
  void countLookup() {
    if (lookupsLeft_ > 0 && --lookupsLeft_ == 0) markTables();
  }
  void countResolution() {
    if (resolutionsLeft_ > 0 && --resolutionsLeft_ == 0) scanTables();
  }
  void scanTables();

  const MovieRecords &records_;
  size_t lookupsLeft_, resolutionsLeft_;
  bool marked_ = false, scanned_ = false;
  bool actorsRise_ = false, moviesRise_ = false;
  bool everyRecordItsOwn_ = false;
  // actorOffsetsRise() read without marking: whether it was, and its answer.
  bool actorOffsetsRead_ = false, actorOffsetsReadRise_ = false;
  // The records that the tables list, but, once they are read whole, the
  // namesakes that follow another. Apart from the search's own sets: it looks
  // here once per record, and at its own sets once per entry met. Made only by
  // the marking, so that a search that never marks keeps nothing sized by the
  // files.
  std::unique_ptr<SlotSet> actorsListed_, moviesListed_;
};

#endif  // MOVIES_RECORDS_RECORD_IDENTITY_H_
