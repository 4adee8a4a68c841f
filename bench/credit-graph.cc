/*
 * Builds a CreditGraph from the two data files: load reads both files whole and decodes every
 * record of each offset table in table order, so a record's id is its table position. It also
 * keeps the raw credit and cast lists. Those lists are resolved only after both tables are read,
 * since each entry is a byte offset into the other file and needs that file's offset-to-id map.
 * The result is the flat start and id arrays that credits and cast slice.
 */
#include "bench/credit-graph.h"

#include <algorithm>

#include "movies/records/movie-data-format.h"
#include "support/regular-file.h"

namespace {

// Never a real id, since ids come from an int32_t record count.
const uint32_t kNoRecord = UINT32_MAX;

bool readDataFile(const std::string &path, std::string *bytes, std::string *problem) {
  std::string reason;
  if (readRegularFile(path, bytes, &reason)) return true;
  *problem = path + ": cannot be read";
  return false;
}

// One data file's records: their lists, and the record id at each offset.
class RecordTable {
 public:
  // One slot for each 4-byte-aligned offset up to the file's size: a 10-byte file gets 10 / 4 + 1
  // = 3 slots, for offsets 0, 4 and 8.
  RecordTable(const std::string &bytes, const std::string &path)
      : bytes_(reinterpret_cast<const unsigned char *>(bytes.data()),
               static_cast<uint32_t>(bytes.size()), kDataByteOrder),
        path_(path),
        idAt_(bytes.size() / 4 + 1, kNoRecord) {}

  // Decodes every record of the offset table with `decode(offset, &record,
  // &fault)` and hands each to `keep`; false with `problem` set when the table
  // or a record lies outside the file or a record is not on a 4-byte boundary.
  template <typename Record, typename Decode, typename Keep>
  bool readTable(Decode decode, Keep keep, std::string *problem) {
    int32_t count;
    DataFault fault;
    if (!decodeRecordCount(bytes_, &count, &fault)) {
      *problem = damageMessage(path_, fault);
      return false;
    }
    for (int32_t i = 0; i < count; i++) {
      int32_t offset;
      Record record;
      if (!decodeTableEntry(bytes_, i, &offset, &fault) || !decode(offset, &record, &fault)) {
        *problem = damageMessage(path_, fault);
        return false;
      }
      if (offset % 4 != 0) {
        *problem =
            path_ + ": the record at " + std::to_string(offset) + " is not on a 4-byte boundary";
        return false;
      }
      // The record at offset 40 sets idAt_[10]; if two entries share an offset, the later id
      // stays.
      idAt_[offset / 4] = i;
      keep(record);
    }
    return true;
  }

  const DataBytes &bytes() const { return bytes_; }

  // The id of the record at `offset`, or kNoRecord when no record starts there.
  uint32_t idAt(int32_t offset) const {
    // Offset 8 reads slot 2; offset 6 or a negative offset gives kNoRecord.
    if (offset < 0 || offset % 4 != 0 || static_cast<uint32_t>(offset) / 4 >= idAt_.size()) {
      return kNoRecord;
    }
    return idAt_[offset / 4];
  }

 private:
  DataBytes bytes_;
  std::string path_;
  std::vector<uint32_t> idAt_;
};

// Appends, for each list, the ids it points to in `targets`, and the list
// starts.
bool readLists(const RecordTable &records, const std::vector<RecordList> &lists,
               const RecordTable &targets, std::vector<uint32_t> *starts,
               std::vector<uint32_t> *ids, std::string *problem) {
  // The lists go into one flat array with a closing start, so list n is [starts[n], starts[n +
  // 1]): lists of 2 and 0 entries give {0, 2, 2}. An entry that lands on no record start fails the
  // load.
  for (const RecordList &list : lists) {
    starts->push_back(static_cast<uint32_t>(ids->size()));
    for (int32_t i = 0; i < list.size(); i++) {
      uint32_t target = targets.idAt(listEntry(records.bytes(), list, i));
      if (target == kNoRecord) {
        *problem = "a list entry points at no record";
        return false;
      }
      ids->push_back(target);
    }
  }
  starts->push_back(static_cast<uint32_t>(ids->size()));
  return true;
}

}  // namespace

bool CreditGraph::load(const std::string &directory, std::string *problem) {
  if (!readDataFile(directory + "/actordata", &actorBytes_, problem) ||
      !readDataFile(directory + "/moviedata", &movieBytes_, problem)) {
    return false;
  }
  // Keeps the uint32_t size casts in RecordTable exact.
  if (actorBytes_.size() > UINT32_MAX || movieBytes_.size() > UINT32_MAX) {
    *problem = directory + ": the data files are too large";
    return false;
  }
  RecordTable actors(actorBytes_, directory + "/actordata");
  RecordTable movies(movieBytes_, directory + "/moviedata");
  std::vector<RecordList> credits, casts;
  if (!actors.readTable<ActorRecord>(
          [&](int32_t offset, ActorRecord *record, DataFault *fault) {
            return decodeActorRecord(actors.bytes(), offset, record, fault);
          },
          [&](const ActorRecord &record) {
            performerNames_.push_back(record.name);
            credits.push_back(record.credits);
          },
          problem) ||
      !movies.readTable<MovieRecord>(
          [&](int32_t offset, MovieRecord *record, DataFault *fault) {
            return decodeMovieRecord(movies.bytes(), offset, record, fault);
          },
          [&](const MovieRecord &record) {
            filmTitles_.push_back(record.title);
            filmYears_.push_back(record.year());
            casts.push_back(record.cast);
          },
          problem)) {
    return false;
  }
  // Credits resolve to film ids, casts to performer ids.
  return readLists(actors, credits, movies, &creditStart_, &creditFilms_, problem) &&
         readLists(movies, casts, actors, &castStart_, &castPerformers_, problem);
}

// A binary search, which needs performerNames_ sorted, as the actor table's name order keeps it;
// the id is the position found.
int64_t CreditGraph::findPerformer(std::string_view name) const {
  auto found = std::lower_bound(performerNames_.begin(), performerNames_.end(), name);
  if (found == performerNames_.end() || *found != name) return -1;
  return found - performerNames_.begin();
}
