#include "movies/castdb/movie-data-check.h"

#include <algorithm>
#include <vector>

#include "movies/castdb/counted.h"
#include "movies/records/movie-data.h"

namespace {

// One mapped data file, with the offsets of its records in table order.
struct CheckedFile {
  const MovieData::File &file;
  std::string path;
  std::vector<int32_t> recordOffsets;

  DataBytes view(ByteOrder order) const { return file.bytes(order); }
};

bool fault(const CheckedFile &file, const std::string &what, std::string *report) {
  *report = file.path + ": " + what;
  return false;
}

// False when the file did not open, is too large or could not be mapped; an
// empty file, mapped as no bytes, is found too short for its record count.
bool readable(const CheckedFile &file, std::string *report) {
  if (!file.file.opened()) {
    return fault(file, "cannot be read: " + file.file.openProblem(), report);
  }
  if (file.file.size() > INT32_MAX) return fault(file, "is larger than 2 GiB", report);
  if (file.file.size() > 0 && file.view(kDataByteOrder).size() == 0) {
    return fault(file, "cannot be read", report);
  }
  return true;
}

// Reads the count and the offset table, checking that each offset points past the
// table, inside the file, on a 4-byte boundary.
bool readTable(CheckedFile *file, ByteOrder order, std::string *report) {
  DataBytes bytes = file->view(order);
  int32_t count;
  DataFault damage;
  if (!decodeRecordCount(bytes, &count, &damage)) {
    if (damage.field == DataField::kRecordCount) {
      return fault(*file, "is too short for its record count", report);
    }
    return fault(
        *file, "its header counts " + std::to_string(count) + " records, more than the file holds",
        report);
  }
  int64_t tableEnd = 4 + int64_t{4} * count;
  for (int32_t i = 0; i < count; i++) {
    int32_t offset;
    decodeTableEntry(bytes, i, &offset, &damage);
    if (offset < tableEnd || !isRecordSlot(offset, bytes.size())) {
      return fault(*file,
                   "table entry " + std::to_string(i) + " holds the offset " +
                       std::to_string(offset) +
                       ", not a 4-byte boundary between the table's end and the file's",
                   report);
    }
    file->recordOffsets.push_back(offset);
  }
  return true;
}

// The parts of one record that the checks look at.
struct Record {
  RecordKey key;  // year 0 for actor records
  RecordList list;
};

// What the checker says about a record whose `field` lies outside the file.
const char *describeFault(DataField field) {
  switch (field) {
    case DataField::kYearByte:
      return "has no year byte inside the file";
    case DataField::kCreditCount:
    case DataField::kCastCount:
      return "has no count inside the file";
    case DataField::kCreditList:
    case DataField::kCastList:
      return "has a list that runs past the end of the file";
    default:
      return "has no NUL inside the file";
  }
}

// Decodes and checks the record at `offset`; `withYear` for movie records.
bool readRecord(const CheckedFile &file, ByteOrder order, int32_t offset, bool withYear,
                Record *record, std::string *report) {
  DataBytes bytes = file.view(order);
  DataFault damage;
  bool decoded;
  if (withYear) {
    MovieRecord movie;
    decoded = decodeMovieRecord(bytes, offset, &movie, &damage);
    *record = {{movie.title, decoded ? movie.year() : 0}, movie.cast};
  } else {
    ActorRecord actor;
    decoded = decodeActorRecord(bytes, offset, &actor, &damage);
    *record = {{actor.name, 0}, actor.credits};
  }
  const std::string where = "the record at " + std::to_string(offset) + " ";
  bool countRead =
      decoded || damage.field == DataField::kCreditList || damage.field == DataField::kCastList;
  if (countRead && record->list.storedCount < 0) {
    return fault(file, where + "has the negative count " + std::to_string(record->list.storedCount),
                 report);
  }
  return decoded || fault(file, where + describeFault(damage.field), report);
}

// Checks every record of `file` and that each list entry is a record of `targets`.
bool checkRecords(const CheckedFile &file, const CheckedFile &targets, ByteOrder order,
                  bool withYear, std::string *report) {
  std::vector<int32_t> targetOffsets = targets.recordOffsets;
  std::sort(targetOffsets.begin(), targetOffsets.end());
  DataBytes bytes = file.view(order);
  Record previous;
  for (size_t i = 0; i < file.recordOffsets.size(); i++) {
    Record record;
    if (!readRecord(file, order, file.recordOffsets[i], withYear, &record, report)) return false;
    if (i > 0 && !keySortsBefore(previous.key, record.key)) {
      return fault(file, "table entry " + std::to_string(i) + " is out of order", report);
    }
    for (int32_t entry = 0; entry < record.list.size(); entry++) {
      int32_t target = listEntry(bytes, record.list, entry);
      if (!std::binary_search(targetOffsets.begin(), targetOffsets.end(), target)) {
        return fault(file,
                     "the record at " + std::to_string(file.recordOffsets[i]) + " lists " +
                         std::to_string(target) + ", which is no record of " + targets.path,
                     report);
      }
    }
    previous = record;
  }
  return true;
}

}  // namespace

bool checkMovieData(const std::string &folder, ByteOrder order, std::string *report) {
  MovieData data(folder, order);
  CheckedFile actors{data.actors(), data.actors().path(), {}};
  CheckedFile movies{data.movies(), data.movies().path(), {}};
  bool sound = readable(actors, report) && readable(movies, report) &&
               readTable(&actors, order, report) && readTable(&movies, order, report) &&
               checkRecords(actors, movies, order, false, report) &&
               checkRecords(movies, actors, order, true, report);
  if (sound) {
    *report = folder + ": sound, " + counted(actors.recordOffsets.size(), "performer") + " and " +
              counted(movies.recordOffsets.size(), "film") + ", " + byteOrderFolder(order);
  }
  return sound;
}
