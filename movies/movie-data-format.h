// The layout of the two movie data files, shared by the reader (imdb), the writer
// and the checker of castdb:
//
//   actordata: numActors (int32), numActors record offsets in name order, then
//              records: name, NUL, pad to even, credit count (int16), pad to a
//              multiple of 4, credit count movie-record offsets (int32).
//   moviedata: numMovies (int32), numMovies record offsets in (title, year) order,
//              then records: title, NUL, year byte (year - 1900 as a signed byte),
//              pad to even, cast count (int16), pad to a multiple of 4, cast
//              count actor-record offsets (int32).
//
// Positions in a record count from the record's start, which is a multiple of 4.
#ifndef MOVIES_MOVIE_DATA_FORMAT_H_
#define MOVIES_MOVIE_DATA_FORMAT_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "support/platform.h"

enum class ByteOrder { kLittleEndian, kBigEndian };

// The byte order of the data files that this build reads.
inline constexpr ByteOrder kDataByteOrder =
    kSolarisBuild ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;

// The folder of the data root that holds the files of one byte order.
inline const char *byteOrderFolder(ByteOrder order) {
  return order == ByteOrder::kBigEndian ? "big-endian" : "little-endian";
}

inline constexpr int kFirstStorableYear = 1772;  // year byte -128
inline constexpr int kLastStorableYear = 2027;   // year byte 127
inline constexpr int kLongestList = 32767;       // a credit or cast count is int16

// Where the count and the list of a record lie, from the record's start.
struct RecordLayout {
  uint32_t countPosition;
  uint32_t listPosition;
};

inline RecordLayout layoutAfter(uint32_t bytesBeforeCount) {
  uint32_t countPosition = (bytesBeforeCount + 1) / 2 * 2;
  return {countPosition, (countPosition + 2 + 3) / 4 * 4};
}

// An actor record whose name has `nameLength` bytes.
inline RecordLayout actorRecordLayout(uint32_t nameLength) { return layoutAfter(nameLength + 1); }

// A movie record whose title has `titleLength` bytes; its year byte follows the NUL.
inline RecordLayout movieRecordLayout(uint32_t titleLength) { return layoutAfter(titleLength + 2); }

// The year a stored year byte stands for: 1900 to 2027, or 1772 to 1899 for bytes
// with the high bit set.
inline int yearOfYearByte(unsigned char yearByte) {
  return static_cast<signed char>(yearByte) + 1900;
}

// A read-only window over the bytes of one data file that checks every read against
// its end. Positions are int64 so that a negative or huge stored offset plus a
// record position can be checked without overflow.
class DataBytes {
 public:
  DataBytes(const unsigned char *data, uint32_t size, ByteOrder order)
      : data_(data), size_(size), order_(order) {}

  uint32_t size() const { return size_; }

  // Each returns false, leaving *value alone, when the bytes do not lie inside.
  bool readInt32(int64_t position, int32_t *value) const;
  bool readInt16(int64_t position, int16_t *value) const;
  bool readByte(int64_t position, unsigned char *value) const;
  // The bytes from `position` up to the next NUL; false when no NUL ends them
  // inside the window.
  bool readText(int64_t position, std::string_view *text) const;
  // The bytes from `position`, for reading a span that holds() has checked.
  const unsigned char *at(int64_t position) const { return data_ + position; }
  // True when `length` bytes from `position` lie inside.
  bool holds(int64_t position, int64_t length) const {
    return position >= 0 && length >= 0 && position <= size_ && length <= size_ - position;
  }

 private:
  uint32_t decode(int64_t position, int width) const;

  const unsigned char *data_;
  uint32_t size_;
  ByteOrder order_;
};

// Ends the process, status 1, with "Damaged movie data file <path>: the <what> at
// byte <position> lies outside the file" on standard error: what a reader of the
// mapped files does when the data would lead it outside them.
[[noreturn]] void exitOnDamagedData(const std::string &path, const char *what, int64_t position);

// Stores `value` as `width` bytes (2 or 4) in `order` at `out`.
void encodeInteger(uint32_t value, int width, ByteOrder order, unsigned char *out);

#endif  // MOVIES_MOVIE_DATA_FORMAT_H_
