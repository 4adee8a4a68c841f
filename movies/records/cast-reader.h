// The casts of films read in the order they lie in the movie file, as
// MovieRecords::cast gives them. For films spread over most of the file, as a
// prolific performer's are, the file is copied through a buffer by its
// descriptor: the first touch of a mapped page costs several times what
// copying it does, most of all on a virtual machine.
#ifndef MOVIES_RECORDS_CAST_READER_H_
#define MOVIES_RECORDS_CAST_READER_H_

#include <stddef.h>
#include <stdint.h>

#include "movies/records/movie-records.h"

class CastReader {
 public:
  // Holds any record whose title is under 120 KiB, wherever in its page the
  // record starts (a cast lists at most 32,767 entries, 128 KiB); a longer one
  // is read by the mapping. Small enough to stay in the caches between the
  // copy and the reading.
  static constexpr size_t kWindowBytes = 256 * 1024;

  // Reads through `records`, which must outlive it: by its movie file's
  // descriptor when `throughBuffer` and there is one, a window of
  // `windowBytes` at a time, otherwise by the mapping.
  CastReader(const MovieRecords &records, bool throughBuffer, size_t windowBytes = kWindowBytes);
  ~CastReader();
  CastReader(const CastReader &) = delete;
  CastReader &operator=(const CastReader &) = delete;

  // The cast of the film at `movieOffset`, as MovieRecords::cast gives it,
  // damage reported alike. A cast read through the buffer lasts until the next
  // call; offsets that rise from call to call read the file once.
  MovieRecords::List cast(int32_t movieOffset);

 private:
  // Reads the window of the file that begins at the page of `position`;
  // false when nothing of it can be read.
  bool fill(int64_t position);
  // The cast at `movieOffset` from the window, when the record lies inside it.
  bool castFromWindow(int32_t movieOffset, MovieRecords::List *cast) const;

  const MovieRecords &records_;
  int fd_;  // -1: read by the mapping
  size_t windowBytes_;
  unsigned char *buffer_ = nullptr;
  int64_t windowStart_ = 0;
  size_t windowLength_ = 0;
};

#endif  // MOVIES_RECORDS_CAST_READER_H_
