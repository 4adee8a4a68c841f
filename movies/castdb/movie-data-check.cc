#include "movies/castdb/movie-data-check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// One data file read whole, with the offsets of its records in table order.
struct CheckedFile {
  std::string path;
  std::vector<unsigned char> bytes;
  std::vector<int32_t> recordOffsets;

  DataBytes view(ByteOrder order) const { return DataBytes(bytes.data(), bytes.size(), order); }
};

bool fault(const CheckedFile &file, const std::string &what, std::string *report) {
  *report = file.path + ": " + what;
  return false;
}

bool readWhole(CheckedFile *file, std::string *report) {
  std::ifstream in(file->path, std::ios::binary);
  file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return fault(*file, "cannot be read", report);
  if (file->bytes.size() > INT32_MAX) return fault(*file, "is larger than 2 GiB", report);
  return true;
}

// Reads the count and the offset table, checking that each offset points past the
// table, inside the file, on a 4-byte boundary.
bool readTable(CheckedFile *file, ByteOrder order, std::string *report) {
  DataBytes bytes = file->view(order);
  int32_t count;
  if (!bytes.readInt32(0, &count)) return fault(*file, "is too short for its record count", report);
  if (count < 0 || !bytes.holds(4, int64_t{4} * count)) {
    return fault(
        *file, "its header counts " + std::to_string(count) + " records, more than the file holds",
        report);
  }
  int64_t tableEnd = 4 + int64_t{4} * count;
  for (int32_t i = 0; i < count; i++) {
    int32_t offset;
    bytes.readInt32(4 + int64_t{4} * i, &offset);
    if (offset < tableEnd || offset >= static_cast<int64_t>(bytes.size()) || offset % 4 != 0) {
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
  std::string_view text;
  std::string year;  // empty for actor records
  int16_t count;
  int64_t list;
};

// Decodes and checks the record at `offset`; `withYear` for movie records.
bool readRecord(const CheckedFile &file, ByteOrder order, int32_t offset, bool withYear,
                Record *record, std::string *report) {
  DataBytes bytes = file.view(order);
  const std::string where = "the record at " + std::to_string(offset);
  if (!bytes.readText(offset, &record->text)) {
    return fault(file, where + " has no NUL inside the file", report);
  }
  RecordLayout layout =
      withYear ? movieRecordLayout(record->text.size()) : actorRecordLayout(record->text.size());
  unsigned char yearByte;
  if (withYear &&
      !bytes.readByte(offset + static_cast<int64_t>(record->text.size()) + 1, &yearByte)) {
    return fault(file, where + " has no year byte inside the file", report);
  }
  record->year = withYear ? std::to_string(yearOfYearByte(yearByte)) : "";
  if (!bytes.readInt16(offset + int64_t{layout.countPosition}, &record->count)) {
    return fault(file, where + " has no count inside the file", report);
  }
  if (record->count < 0) {
    return fault(file, where + " has the negative count " + std::to_string(record->count), report);
  }
  record->list = offset + int64_t{layout.listPosition};
  if (!bytes.holds(record->list, int64_t{4} * record->count)) {
    return fault(file, where + " has a list that runs past the end of the file", report);
  }
  return true;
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
    bool ascending = i == 0 || previous.text < record.text ||
                     (previous.text == record.text && previous.year < record.year);
    if (!ascending) {
      return fault(file, "table entry " + std::to_string(i) + " is out of order", report);
    }
    for (int16_t entry = 0; entry < record.count; entry++) {
      int32_t target;
      bytes.readInt32(record.list + 4 * entry, &target);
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
  CheckedFile actors{folder + "/actordata", {}, {}};
  CheckedFile movies{folder + "/moviedata", {}, {}};
  bool sound = readWhole(&actors, report) && readWhole(&movies, report) &&
               readTable(&actors, order, report) && readTable(&movies, order, report) &&
               checkRecords(actors, movies, order, false, report) &&
               checkRecords(movies, actors, order, true, report);
  if (sound) {
    *report = folder + ": sound, " + std::to_string(actors.recordOffsets.size()) +
              " performers and " + std::to_string(movies.recordOffsets.size()) + " films, " +
              byteOrderFolder(order);
  }
  return sound;
}
