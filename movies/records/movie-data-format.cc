/*
 * Encodes integers and decodes record counts, table entries and both kinds of record, checking
 * each read against the file's end. On failure, a decoder fills a DataFault that damageMessage()
 * turns into text and reportDamage() hands to the program's reporter. Each record decoder reads
 * the text first, because the position of the count and list depends on its length.
 */
#include "movies/records/movie-data-format.h"

#include <string.h>

namespace {

// Table entry i lies at 4 + 4 * i.
const int64_t kTableStart = 4;  // the offset table follows the record count

DamageReporter gDamageReporter = nullptr;

// It always returns false, so callers can write `return faultAt(...)` or `read || faultAt(...)`.
bool faultAt(DataField field, int64_t position, DataFault *fault) {
  *fault = {field, position};
  return false;
}

// The count and the list that follow a record's text, by `layout`.
bool decodeList(const DataBytes &file, int64_t offset, RecordLayout layout, DataField countField,
                DataField listField, RecordList *list, DataFault *fault) {
  int64_t countPosition = offset + layout.countPosition;
  if (!file.readInt16(countPosition, &list->storedCount)) {
    return faultAt(countField, countPosition, fault);
  }
  list->start = offset + layout.listPosition;
  // A negative stored count has size 0, so nothing past the start is required. A count of 3 from
  // start 8 needs bytes 8 to 19.
  if (!file.holds(list->start, int64_t{4} * list->size())) {
    return faultAt(listField, list->start, fault);
  }
  return true;
}

}  // namespace

void encodeInteger(uint32_t value, int width, ByteOrder order, unsigned char *out) {
  for (int i = 0; i < width; i++) {
    // For example, 0x0102 with width 2 becomes 02 01 little-endian and 01 02 big-endian.
    int byteIndex = order == ByteOrder::kBigEndian ? width - 1 - i : i;
    out[byteIndex] = static_cast<unsigned char>(value >> (8 * i));
  }
}

const char *fieldName(DataField field) {
  static const char *const kNames[] = {"record offset", "record text",        "record count",
                                       "offset table",  "offset table entry", "performer name",
                                       "credit count",  "credit list",        "film title",
                                       "year byte",     "cast count",         "cast list"};
  // The enum's value indexes this table, so kNames has to follow DataField's order.
  return kNames[static_cast<int>(field)];
}

std::string damageMessage(const std::string &path, const DataFault &fault) {
  return "Damaged movie data file " + path + ": the " + fieldName(fault.field) + " at byte " +
         std::to_string(fault.position) + " lies outside the file";
}

DamageReporter setDamageReporter(DamageReporter reporter) {
  DamageReporter replaced = gDamageReporter;
  gDamageReporter = reporter;
  return replaced;
}

void reportDamage(const std::string &path, const DataFault &fault) {
  // With no reporter set, the fault is dropped.
  if (gDamageReporter != nullptr) gDamageReporter(damageMessage(path, fault));
}

bool decodeRecordCount(const DataBytes &file, int32_t *count, DataFault *fault) {
  if (!file.readInt32(0, count)) return faultAt(DataField::kRecordCount, 0, fault);
  // The multiply is done in int64 so that it cannot overflow. *count keeps the stored value, which
  // headerDamage() reports.
  if (*count < 0 || !file.holds(kTableStart, int64_t{4} * *count)) {
    return faultAt(DataField::kOffsetTable, kTableStart, fault);
  }
  return true;
}

bool decodeTableEntry(const DataBytes &file, int64_t index, int32_t *offset, DataFault *fault) {
  int64_t position = kTableStart + 4 * index;
  // faultAt() runs only when the read fails, and it makes the result false.
  return file.readInt32(position, offset) || faultAt(DataField::kTableEntry, position, fault);
}

bool decodeActorRecord(const DataBytes &actors, int64_t offset, ActorRecord *record,
                       DataFault *fault) {
  return decodeActorName(actors, offset, &record->name, fault) &&
         decodeList(actors, offset, actorRecordLayout(record->name.size()), DataField::kCreditCount,
                    DataField::kCreditList, &record->credits, fault);
}

bool decodeFilm(const DataBytes &movies, int64_t offset, std::string_view *title,
                unsigned char *yearByte, DataFault *fault) {
  if (!movies.readText(offset, title)) return faultAt(DataField::kFilmTitle, offset, fault);
  // The year byte follows the title's NUL.
  int64_t yearPosition = offset + static_cast<int64_t>(title->size()) + 1;
  return movies.readByte(yearPosition, yearByte) ||
         faultAt(DataField::kYearByte, yearPosition, fault);
}

bool decodeMovieRecord(const DataBytes &movies, int64_t offset, MovieRecord *record,
                       DataFault *fault) {
  return decodeFilm(movies, offset, &record->title, &record->yearByte, fault) &&
         decodeList(movies, offset, movieRecordLayout(record->title.size()), DataField::kCastCount,
                    DataField::kCastList, &record->cast, fault);
}
