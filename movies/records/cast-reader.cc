#include "movies/records/cast-reader.h"

#include <errno.h>
#include <unistd.h>

#include "movies/records/bulk-memory.h"

namespace {

const int64_t kPageBytes = 4096;

}  // namespace

CastReader::CastReader(const MovieRecords &records, bool throughBuffer, size_t windowBytes)
    : records_(records),
      fd_(throughBuffer ? records.movieFileDescriptor() : -1),
      windowBytes_(windowBytes) {
  if (fd_ >= 0) buffer_ = static_cast<unsigned char *>(mapBulkMemory(windowBytes_));
}

CastReader::~CastReader() {
  if (buffer_ != nullptr) unmapBulkMemory(buffer_, windowBytes_);
}

MovieRecords::List CastReader::cast(int32_t movieOffset) {
  MovieRecords::List cast;
  if (fd_ >= 0 && movieOffset >= 0) {
    if (castFromWindow(movieOffset, &cast)) return cast;
    // A record that runs past the window's end is read again from its own page.
    if (fill(movieOffset) && castFromWindow(movieOffset, &cast)) return cast;
  }
  // What the window cannot give, damage included, the mapping does.
  return records_.cast(movieOffset);
}

bool CastReader::fill(int64_t position) {
  // Windows start at pages, so a record's place in the window keeps its
  // alignment in the file.
  windowStart_ = position / kPageBytes * kPageBytes;
  windowLength_ = 0;
  while (windowLength_ < windowBytes_) {
    ssize_t got = pread(fd_, buffer_ + windowLength_, windowBytes_ - windowLength_,
                        windowStart_ + static_cast<int64_t>(windowLength_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    windowLength_ += static_cast<size_t>(got);
  }
  // Nothing past the end of the mapping, should the file have grown since.
  int64_t mapped = records_.movieFileSize();
  if (windowStart_ + static_cast<int64_t>(windowLength_) > mapped) {
    windowLength_ = windowStart_ < mapped ? static_cast<size_t>(mapped - windowStart_) : 0;
  }
  return windowLength_ > 0;
}

bool CastReader::castFromWindow(int32_t movieOffset, MovieRecords::List *cast) const {
  if (movieOffset < windowStart_ ||
      movieOffset >= windowStart_ + static_cast<int64_t>(windowLength_)) {
    return false;
  }
  // The window ends where the mapped file ends, or earlier: a record decoded
  // inside it is the record that the mapping holds.
  DataBytes window(buffer_, static_cast<uint32_t>(windowLength_), kDataByteOrder);
  MovieRecord record;
  DataFault fault;
  if (!decodeMovieRecord(window, movieOffset - windowStart_, &record, &fault)) return false;
  *cast = MovieRecords::List(window.at(record.cast.start), record.cast.size());
  return true;
}
