#include "movies/records/record-identity.h"

namespace {

// Marks every offset of the table of `count` entries at `table` in `marks`; true
// when the offsets rise strictly. An offset that is no record slot of the file
// is left unmarked: it is damage that a lookup reaching it reports.
bool markTable(const unsigned char *table, uint32_t count, uint32_t fileSize, SlotSet *marks) {
  bool rise = true;
  int64_t previous = -1;
  for (uint32_t i = 0; i < count; i++) {
    int32_t offset = MovieRecords::offsetAt(table + 4 * size_t{i});
    rise = rise && offset > previous;
    previous = offset;
    if (offset >= 0 && static_cast<uint32_t>(offset) < fileSize && offset % 4 == 0) {
      marks->insert(static_cast<uint32_t>(offset) / 4);
    }
  }
  return rise;
}

// Unmarks every table entry whose record has the key of the entry before it.
// Offsets that are no record slot were left unmarked and are skipped.
template <typename SameKey>
void unmarkNamesakes(const unsigned char *table, uint32_t count, uint32_t fileSize, SameKey sameKey,
                     SlotSet *marks) {
  auto slot = [&](int32_t offset) {
    return offset >= 0 && static_cast<uint32_t>(offset) < fileSize && offset % 4 == 0;
  };
  for (uint32_t i = 1; i < count; i++) {
    int32_t before = MovieRecords::offsetAt(table + 4 * size_t{i - 1});
    int32_t offset = MovieRecords::offsetAt(table + 4 * size_t{i});
    if (slot(before) && slot(offset) && sameKey(before, offset)) {
      marks->erase(static_cast<uint32_t>(offset) / 4);
    }
  }
}

}  // namespace

RecordIdentity::RecordIdentity(const MovieRecords &records, size_t lookupsBeforeMarking,
                               bool readWhole)
    : records_(records),
      lookupsLeft_(lookupsBeforeMarking),
      resolutionsLeft_(lookupsBeforeMarking),
      actorsListed_(records.actorSlots()),
      moviesListed_(records.movieSlots()) {
  if (lookupsBeforeMarking == kScaledToTables) {
    size_t entries = size_t{records.actorCount()} + records.movieCount();
    lookupsLeft_ = entries / kTableEntriesPerLookup + 1;
    resolutionsLeft_ = 0;  // read whole together with the marking
  }
  if (!readWhole) resolutionsLeft_ = SIZE_MAX;
  if (lookupsLeft_ == 0) markTables();
}

void RecordIdentity::markTables() {
  lookupsLeft_ = 0;
  if (marked_) return;
  marked_ = true;
  actorsRise_ = markTable(records_.actorTable(), records_.actorCount(), records_.actorFileSize(),
                          &actorsListed_);
  moviesRise_ = markTable(records_.movieTable(), records_.movieCount(), records_.movieFileSize(),
                          &moviesListed_);
  if (resolutionsLeft_ == 0) scanTables();
}

void RecordIdentity::scanTables() {
  resolutionsLeft_ = 0;
  if (scanned_) return;
  scanned_ = true;
  if (actorsRise_) {
    unmarkNamesakes(
        records_.actorTable(), records_.actorCount(), records_.actorFileSize(),
        [&](int32_t a, int32_t b) { return records_.sameName(a, b); }, &actorsListed_);
  }
  if (moviesRise_) {
    unmarkNamesakes(
        records_.movieTable(), records_.movieCount(), records_.movieFileSize(),
        [&](int32_t a, int32_t b) { return records_.sameFilm(a, b); }, &moviesListed_);
  }
}
