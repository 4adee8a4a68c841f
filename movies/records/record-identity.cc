#include "movies/records/record-identity.h"

namespace {

// Marks every offset of the table of `count` entries at `table` in `marks`; true
// when the offsets rise strictly. An offset that is no record slot of the file
// is left unmarked: it is damage that a lookup reaching it reports.
bool markTable(const unsigned char *table, uint32_t count, uint32_t fileSize, SlotSet *marks) {
  bool rise = true;
  int64_t previous = -1;
  for (uint32_t i = 0; i < count; i++) {
    int32_t offset = decodeOffset(table + 4 * size_t{i}, kDataByteOrder);
    rise = rise && offset > previous;
    previous = offset;
    if (isRecordSlot(offset, fileSize)) marks->insert(static_cast<uint32_t>(offset) / 4);
  }
  return rise;
}

// Unmarks every table entry whose record has the key of the entry before it.
// Offsets that are no record slot were left unmarked and are skipped.
template <typename SameKey>
void unmarkNamesakes(const unsigned char *table, uint32_t count, uint32_t fileSize, SameKey sameKey,
                     SlotSet *marks) {
  for (uint32_t i = 1; i < count; i++) {
    int32_t before = decodeOffset(table + 4 * size_t{i - 1}, kDataByteOrder);
    int32_t offset = decodeOffset(table + 4 * size_t{i}, kDataByteOrder);
    if (isRecordSlot(before, fileSize) && isRecordSlot(offset, fileSize) &&
        sameKey(before, offset)) {
      marks->erase(static_cast<uint32_t>(offset) / 4);
    }
  }
}

}  // namespace

IdentitySchedule IdentitySchedule::scaledTo(const MovieRecords &records, bool readWhole) {
  size_t entries = size_t{records.actorCount()} + records.movieCount();
  // Read whole together with the marking.
  return {entries / kTableEntriesPerLookup + 1, readWhole ? 0 : SIZE_MAX};
}

IdentitySchedule IdentitySchedule::after(size_t lookups, bool readWhole) {
  return {lookups, readWhole ? lookups : SIZE_MAX};
}

RecordIdentity::RecordIdentity(const MovieRecords &records, const IdentitySchedule &schedule)
    : records_(records),
      lookupsLeft_(schedule.lookupsBeforeMarking),
      resolutionsLeft_(schedule.resolutionsBeforeReading) {
  if (lookupsLeft_ == 0) markTables();
}

void RecordIdentity::markTables() {
  lookupsLeft_ = 0;
  if (marked_) return;
  marked_ = true;
  actorsListed_ = std::make_unique<SlotSet>(records_.actorSlots());
  moviesListed_ = std::make_unique<SlotSet>(records_.movieSlots());
  actorsRise_ = markTable(records_.actorTable(), records_.actorCount(), records_.actorFileSize(),
                          actorsListed_.get());
  moviesRise_ = markTable(records_.movieTable(), records_.movieCount(), records_.movieFileSize(),
                          moviesListed_.get());
  if (resolutionsLeft_ == 0) scanTables();
}

bool RecordIdentity::actorOffsetsRise(bool readIfUnknown) {
  if (records_.recordsKnownInTableOrder()) return true;
  if (marked_) return actorsRise_;
  if (!readIfUnknown) return false;
  if (!actorOffsetsRead_) {
    actorOffsetsRead_ = true;
    actorOffsetsReadRise_ = true;
    int64_t previous = -1;
    uint32_t count = records_.actorCount();
    if (count > 0) records_.mapActorsAhead(4, static_cast<int32_t>(4 * count + 3));
    for (uint32_t i = 0; i < count && actorOffsetsReadRise_; i++) {
      int32_t offset = decodeOffset(records_.actorTable() + 4 * size_t{i}, kDataByteOrder);
      actorOffsetsReadRise_ = offset > previous;
      previous = offset;
    }
  }
  return actorOffsetsReadRise_;
}

void RecordIdentity::scanTables() {
  resolutionsLeft_ = 0;
  if (scanned_) return;
  scanned_ = true;
  if (actorsRise_) {
    unmarkNamesakes(
        records_.actorTable(), records_.actorCount(), records_.actorFileSize(),
        [&](int32_t a, int32_t b) { return records_.sameName(a, b); }, actorsListed_.get());
  }
  if (moviesRise_) {
    unmarkNamesakes(
        records_.movieTable(), records_.movieCount(), records_.movieFileSize(),
        [&](int32_t a, int32_t b) { return records_.sameFilm(a, b); }, moviesListed_.get());
  }
}
