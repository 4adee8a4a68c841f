// The movie programs' reader and castdb's checker: any bytes as the two data
// files (actordata, then moviedata after the first "\n--moviedata--\n"). Neither
// may crash, and when the checker finds the files sound the reader must open them
// and every lookup must give what the records hold, read here the plain way.
#include "movies/records/movie-data.h"

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/imdb.h"
#include "movies/records/movie-data-format.h"

namespace {

const std::string_view kSeparator = "\n--moviedata--\n";

// The records of one sound file, in table order.
struct Record {
  std::string text;
  std::string year;             // movie records only
  std::vector<int32_t> listed;  // the offsets of the credit or cast list
};

std::vector<Record> recordsOf(const std::string &bytes, bool withYear,
                              std::vector<int32_t> *offsets) {
  DataBytes file(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                 kDataByteOrder);
  std::vector<Record> records;
  int32_t count = 0;
  file.readInt32(0, &count);
  for (int32_t i = 0; i < count; i++) {
    int32_t offset = 0;
    file.readInt32(4 + int64_t{4} * i, &offset);
    offsets->push_back(offset);
    Record record;
    std::string_view text;
    file.readText(offset, &text);
    record.text = text;
    RecordLayout layout =
        withYear ? movieRecordLayout(text.size()) : actorRecordLayout(text.size());
    if (withYear) {
      unsigned char yearByte = 0;
      file.readByte(offset + int64_t{1} + text.size(), &yearByte);
      record.year = std::to_string(yearOfYearByte(yearByte));
    }
    int16_t listLength = 0;
    file.readInt16(offset + int64_t{layout.countPosition}, &listLength);
    for (int16_t entry = 0; entry < listLength; entry++) {
      int32_t listed = 0;
      file.readInt32(offset + int64_t{layout.listPosition} + 4 * entry, &listed);
      record.listed.push_back(listed);
    }
    records.push_back(record);
  }
  return records;
}

size_t indexOf(const std::vector<int32_t> &offsets, int32_t offset) {
  for (size_t i = 0; i < offsets.size(); i++) {
    if (offsets[i] == offset) return i;
  }
  fuzzFault("a sound file lists " + std::to_string(offset) + ", which is no record");
}

// Every stored performer and film is found with what it lists; a name or film
// next to a stored one that is not stored itself is not found.
void checkLookups(const imdb &db, const std::string &actorBytes, const std::string &movieBytes) {
  std::vector<int32_t> actorOffsets, movieOffsets;
  std::vector<Record> actors = recordsOf(actorBytes, false, &actorOffsets);
  std::vector<Record> movies = recordsOf(movieBytes, true, &movieOffsets);
  std::set<std::string> names;
  for (const Record &actor : actors) names.insert(actor.text);
  std::vector<film> films;
  for (const Record &actor : actors) {
    if (!db.getCredits(actor.text, films)) fuzzFault("no credits for " + actor.text);
    bool same = films.size() == actor.listed.size();
    for (size_t i = 0; same && i < films.size(); i++) {
      const Record &movie = movies[indexOf(movieOffsets, actor.listed[i])];
      same = films[i] == film{movie.text, movie.year};
    }
    if (!same) fuzzFault("the credits of " + actor.text + " differ from the record");
    std::string near = actor.text + '\x01';
    if (names.count(near) == 0 && db.getCredits(near, films)) fuzzFault("found " + near);
  }
  std::vector<std::string> players;
  for (const Record &movie : movies) {
    if (!db.getCast(film{movie.text, movie.year}, players)) fuzzFault("no cast for " + movie.text);
    bool same = players.size() == movie.listed.size();
    for (size_t i = 0; same && i < players.size(); i++) {
      same = players[i] == actors[indexOf(actorOffsets, movie.listed[i])].text;
    }
    if (!same) fuzzFault("the cast of " + movie.text + " differs from the record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  size_t split = input.find(kSeparator);
  const std::string actorBytes = input.substr(0, split);
  const std::string movieBytes =
      split == std::string::npos ? "" : input.substr(split + kSeparator.size());
  const std::string folder = scratchFolder();
  writeScratchFile(folder + "/actordata", reinterpret_cast<const uint8_t *>(actorBytes.data()),
                   actorBytes.size());
  writeScratchFile(folder + "/moviedata", reinterpret_cast<const uint8_t *>(movieBytes.data()),
                   movieBytes.size());

  std::string report;
  bool sound = checkMovieData(folder, kDataByteOrder, &report);
  imdb db(folder);
  if (!db.good()) fuzzFault("the data files did not open");
  std::string damage;
  if (sound && !db.data().usable(&damage)) {
    fuzzFault("sound data, yet the reader says " + damage);
  }
  // Only sound data has records to compare the lookups with.
  if (sound) checkLookups(db, actorBytes, movieBytes);
  return 0;
}
