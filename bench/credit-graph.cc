#include "bench/credit-graph.h"

#include <stdio.h>

#include <algorithm>

#include "movies/movie-data-format.h"

namespace {

const uint32_t kNoRecord = UINT32_MAX;

bool readWholeFile(const std::string &fileName, std::vector<unsigned char> *bytes,
                   std::string *problem) {
  FILE *file = fopen(fileName.c_str(), "rb");
  bool read = file != nullptr && fseek(file, 0, SEEK_END) == 0;
  long size = read ? ftell(file) : -1;
  if (read && size >= 0 && size <= static_cast<long>(UINT32_MAX)) {
    bytes->resize(size);
    read = fseek(file, 0, SEEK_SET) == 0 && fread(bytes->data(), 1, size, file) == bytes->size();
  } else {
    read = false;
  }
  if (file != nullptr) fclose(file);
  if (!read) *problem = fileName + ": cannot be read";
  return read;
}

// One data file's records: their texts, and the record id at each offset.
class RecordTable {
 public:
  RecordTable(const std::vector<unsigned char> &bytes, const char *what)
      : bytes_(bytes.data(), static_cast<uint32_t>(bytes.size()), kDataByteOrder),
        what_(what),
        idAt_(bytes.size() / 4 + 1, kNoRecord) {}

  // Lists every record of the offset table; false with `problem` set when the
  // table or a record's text lies outside the file.
  bool readTable(std::vector<std::string_view> *texts, std::vector<uint32_t> *offsets,
                 std::string *problem) {
    int32_t count;
    if (!bytes_.readInt32(0, &count) || count < 0 || !bytes_.holds(4, int64_t{4} * count)) {
      *problem = std::string("the ") + what_ + " file's record count does not fit the file";
      return false;
    }
    for (int32_t i = 0; i < count; i++) {
      int32_t offset;
      std::string_view text;
      if (!bytes_.readInt32(4 + int64_t{4} * i, &offset) || offset % 4 != 0 ||
          !bytes_.readText(offset, &text)) {
        *problem = std::string("a ") + what_ + " record lies outside its file";
        return false;
      }
      idAt_[offset / 4] = i;
      texts->push_back(text);
      offsets->push_back(offset);
    }
    return true;
  }

  const DataBytes &bytes() const { return bytes_; }

  // The id of the record at `offset`, or kNoRecord when no record starts there.
  uint32_t idAt(int32_t offset) const {
    if (offset < 0 || offset % 4 != 0 || static_cast<uint32_t>(offset) / 4 >= idAt_.size()) {
      return kNoRecord;
    }
    return idAt_[offset / 4];
  }

 private:
  DataBytes bytes_;
  const char *what_;
  std::vector<uint32_t> idAt_;
};

// Appends, for each record, the ids its list points to in `targets`, and the
// list starts.
bool readLists(const RecordTable &records, const std::vector<std::string_view> &texts,
               const std::vector<uint32_t> &offsets, uint32_t bytesAfterText,
               const RecordTable &targets, std::vector<uint32_t> *starts,
               std::vector<uint32_t> *ids, std::string *problem) {
  for (size_t n = 0; n < offsets.size(); n++) {
    starts->push_back(static_cast<uint32_t>(ids->size()));
    RecordLayout layout = layoutAfter(static_cast<uint32_t>(texts[n].size()) + bytesAfterText);
    int16_t count;
    if (!records.bytes().readInt16(int64_t{offsets[n]} + layout.countPosition, &count)) {
      *problem = "a list count lies outside its file";
      return false;
    }
    for (int16_t i = 0; i < count; i++) {
      int32_t target;
      if (!records.bytes().readInt32(int64_t{offsets[n]} + layout.listPosition + 4 * i, &target) ||
          targets.idAt(target) == kNoRecord) {
        *problem = "a list entry points at no record";
        return false;
      }
      ids->push_back(targets.idAt(target));
    }
  }
  starts->push_back(static_cast<uint32_t>(ids->size()));
  return true;
}

}  // namespace

bool CreditGraph::load(const std::string &directory, std::string *problem) {
  if (!readWholeFile(directory + "/actordata", &actorBytes_, problem) ||
      !readWholeFile(directory + "/moviedata", &movieBytes_, problem)) {
    return false;
  }
  RecordTable actors(actorBytes_, "actor");
  RecordTable movies(movieBytes_, "movie");
  std::vector<uint32_t> actorOffsets, movieOffsets;
  if (!actors.readTable(&performerNames_, &actorOffsets, problem) ||
      !movies.readTable(&filmTitles_, &movieOffsets, problem)) {
    return false;
  }
  for (size_t n = 0; n < movieOffsets.size(); n++) {
    unsigned char yearByte;
    if (!movies.bytes().readByte(int64_t{movieOffsets[n]} + filmTitles_[n].size() + 1, &yearByte)) {
      *problem = "a year byte lies outside its file";
      return false;
    }
    filmYears_.push_back(yearOfYearByte(yearByte));
  }
  return readLists(actors, performerNames_, actorOffsets, 1, movies, &creditStart_, &creditFilms_,
                   problem) &&
         readLists(movies, filmTitles_, movieOffsets, 2, actors, &castStart_, &castPerformers_,
                   problem);
}

int64_t CreditGraph::findPerformer(std::string_view name) const {
  auto found = std::lower_bound(performerNames_.begin(), performerNames_.end(), name);
  if (found == performerNames_.end() || *found != name) return -1;
  return found - performerNames_.begin();
}
