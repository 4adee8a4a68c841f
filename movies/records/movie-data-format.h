// The layout of the two movie data files, shared by the reader (MovieRecords,
// and imdb over it), the writer and the checker of castdb and the benchmarks:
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
#ifndef MOVIES_RECORDS_MOVIE_DATA_FORMAT_H_
#define MOVIES_RECORDS_MOVIE_DATA_FORMAT_H_

#include <stdint.h>
#include <string.h>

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

// The value of the `width` bytes (2 or 4) at `bytes`, stored in `order`: the one
// place that reads the files' byte order. One load, and a byte swap when the
// order is not the host's.
inline uint32_t decodeUnsigned(const unsigned char *bytes, int width, ByteOrder order) {
  constexpr ByteOrder kHostOrder =
      __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
  if (width == 4) {
    uint32_t value;
    memcpy(&value, bytes, 4);
    return order == kHostOrder ? value : __builtin_bswap32(value);
  }
  uint16_t value;
  memcpy(&value, bytes, 2);
  return order == kHostOrder ? value : __builtin_bswap16(value);
}

// The record offset stored at `bytes` in `order`: an entry of an offset table,
// a credit list or a cast list.
inline int32_t decodeOffset(const unsigned char *bytes, ByteOrder order) {
  return static_cast<int32_t>(decodeUnsigned(bytes, 4, order));
}

// True when `offset` can be where a record of a file of `fileSize` bytes
// starts: inside the file, on a 4-byte boundary. A table or list entry that is
// not is damage.
inline bool isRecordSlot(int64_t offset, uint32_t fileSize) {
  return offset >= 0 && offset < fileSize && offset % 4 == 0;
}

// What an offset table is ordered by: a performer's name, or a film's title
// and year (0 for performers).
struct RecordKey {
  std::string_view text;
  int year;
};

// The order of both offset tables, which castdb writes, the lookups search by
// and the checks expect: texts as byte strings (unsigned bytes, a text before
// the longer texts it begins), then years. Negative, zero or positive as `a`
// sorts before, with or after `b`. With years of four digits this is the order
// of film's operator<.
inline int compareKeys(const RecordKey &a, const RecordKey &b) {
  int byText = a.text.compare(b.text);
  if (byText != 0) return byText;
  return (a.year > b.year) - (a.year < b.year);
}

inline bool keySortsBefore(const RecordKey &a, const RecordKey &b) { return compareKeys(a, b) < 0; }

// Stores `value` as `width` bytes (2 or 4) in `order` at `out`.
void encodeInteger(uint32_t value, int width, ByteOrder order, unsigned char *out);

// A read-only window over the bytes of one data file that checks every read against
// its end. Positions are int64 so that a negative or huge stored offset plus a
// record position can be checked without overflow.
class DataBytes {
 public:
  DataBytes(const unsigned char *data, uint32_t size, ByteOrder order)
      : data_(data), size_(size), order_(order) {}

  uint32_t size() const { return size_; }
  ByteOrder order() const { return order_; }

  // Each returns false, leaving *value alone, when the bytes do not lie inside.
  bool readInt32(int64_t position, int32_t *value) const {
    if (!holds(position, 4)) return false;
    *value = static_cast<int32_t>(decodeUnsigned(data_ + position, 4, order_));
    return true;
  }
  bool readInt16(int64_t position, int16_t *value) const {
    if (!holds(position, 2)) return false;
    *value = static_cast<int16_t>(decodeUnsigned(data_ + position, 2, order_));
    return true;
  }
  bool readByte(int64_t position, unsigned char *value) const {
    if (!holds(position, 1)) return false;
    *value = data_[position];
    return true;
  }
  // The bytes from `position` up to the next NUL; false when no NUL ends them
  // inside the window. Inline: every probe of a lookup reads a name.
  bool readText(int64_t position, std::string_view *text) const {
    if (!holds(position, 1)) return false;
    const unsigned char *start = data_ + position;
    const void *nul = memchr(start, '\0', size_ - position);
    if (nul == nullptr) return false;
    *text = std::string_view(reinterpret_cast<const char *>(start),
                             static_cast<const unsigned char *>(nul) - start);
    return true;
  }
  // The bytes from `position`, for reading a span that holds() has checked.
  const unsigned char *at(int64_t position) const { return data_ + position; }
  // True when `length` bytes from `position` lie inside.
  bool holds(int64_t position, int64_t length) const {
    return position >= 0 && length >= 0 && position <= size_ && length <= size_ - position;
  }

 private:
  const unsigned char *data_;
  uint32_t size_;
  ByteOrder order_;
};

// The decoders below read one part of a file each and check every byte they read
// against the file's end. On damage they return false with a DataFault that
// names the field that would lie outside the file, and read nothing more.

// In the order of fieldName()'s table.
enum class DataField {
  kRecordOffset,
  kRecordText,
  kRecordCount,
  kOffsetTable,
  kTableEntry,
  kPerformerName,
  kCreditCount,
  kCreditList,
  kFilmTitle,
  kYearByte,
  kCastCount,
  kCastList,
};

// What messages call a field: "record count", "performer name", "cast list"...
const char *fieldName(DataField field);

struct DataFault {
  DataField field;
  int64_t position;
};

// "Damaged movie data file <path>: the <field> at byte <position> lies outside
// the file": what a reader says about a fault met in the file at `path`.
std::string damageMessage(const std::string &path, const DataFault &fault);

// Told, with damageMessage()'s text, of each piece of damage that a reader of
// the mapped files meets. The program sets it: the movie programs print the
// message and end.
typedef void (*DamageReporter)(const std::string &message);

// Makes `reporter` the reporter of every reader of the mapped files and returns
// the one it replaces. There is none at the start: damage then goes unreported.
DamageReporter setDamageReporter(DamageReporter reporter);

// Tells the reporter, if there is one, of `fault` in the file at `path`.
void reportDamage(const std::string &path, const DataFault &fault);

// The record count at the start of a file. False with kRecordCount when the
// file is too short for it, or with kOffsetTable, *count holding the stored
// count, when the count is negative or its offset table runs past the file.
bool decodeRecordCount(const DataBytes &file, int32_t *count, DataFault *fault);

// The record offset at `index` of the offset table; false with kTableEntry when
// the entry lies outside the file.
bool decodeTableEntry(const DataBytes &file, int64_t index, int32_t *offset, DataFault *fault);

// The list of a record: offsets of records of the other file.
struct RecordList {
  int64_t start;        // where the first entry lies
  int16_t storedCount;  // as stored; a negative count lists nothing

  int32_t size() const { return storedCount < 0 ? 0 : storedCount; }
};

// Entry `index` of `list`, which its record's decoder has checked to lie inside
// `file`.
inline int32_t listEntry(const DataBytes &file, const RecordList &list, int32_t index) {
  return decodeOffset(file.at(list.start + int64_t{4} * index), file.order());
}

// An actor record: the performer's name and the movie records of their films.
struct ActorRecord {
  std::string_view name;
  RecordList credits;
};

// A movie record: the film's title, its year byte and the actor records of its
// cast.
struct MovieRecord {
  std::string_view title;
  unsigned char yearByte;
  RecordList cast;

  int year() const { return yearOfYearByte(yearByte); }
};

// The name of the actor record at `offset`; false with kPerformerName when no
// NUL ends it inside the file.
inline bool decodeActorName(const DataBytes &actors, int64_t offset, std::string_view *name,
                            DataFault *fault) {
  if (actors.readText(offset, name)) return true;
  *fault = {DataField::kPerformerName, offset};
  return false;
}

// The whole actor record at `offset`: its name, then its credit count and list
// (kCreditCount, kCreditList). On a fault, the parts decoded before it are set.
bool decodeActorRecord(const DataBytes &actors, int64_t offset, ActorRecord *record,
                       DataFault *fault);

// The title and year byte of the movie record at `offset` (kFilmTitle, kYearByte).
bool decodeFilm(const DataBytes &movies, int64_t offset, std::string_view *title,
                unsigned char *yearByte, DataFault *fault);

// The whole movie record at `offset`: title, year byte, then its cast count and
// list (kCastCount, kCastList). On a fault, the parts decoded before it are set.
bool decodeMovieRecord(const DataBytes &movies, int64_t offset, MovieRecord *record,
                       DataFault *fault);

#endif  // MOVIES_RECORDS_MOVIE_DATA_FORMAT_H_
