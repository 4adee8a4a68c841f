/*
 * Turns a MovieCredits into the bytes of actordata and moviedata and writes them as a new
 * generation of a data root. For each kind of record, planRecords sorts it by key and places the
 * records one after another behind the count and offset table. Each actor record lists movie
 * offsets and each movie record lists actor offsets, so both plans are made before writeFile fills
 * either file. PendingMovieData::prepare lists every path of the generation as scratch, writes
 * both byte orders and their stamps, and commit swaps the generation in while signals wait.
 */
#include "movies/castdb/movie-data-writer.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "movies/records/agreement-stamp.h"

namespace {

// Offsets must fit in a signed 32-bit value, so no file may pass this size.
const uint64_t kLargestFile = INT32_MAX;  // offsets are signed 32-bit

// Where each record of one file starts, indexed like the records of MovieCredits.
struct RecordPlan {
  std::vector<uint32_t> sortedOrder;  // record indexes in table order
  // Indexed by record index, not by table position, so a list can turn a record index straight
  // into an offset.
  std::vector<uint32_t> offsets;
  // Kept in 64 bits so that a sum past kLargestFile can be seen rather than wrapped.
  uint64_t fileSize;
};

// Records start after the 4-byte count and one 4-byte table entry each. For the three worked
// performers the first starts at 4 + 12 = 16, Al takes 12 bytes (list at +8, one entry), Bobby
// starts at 28 and Carmen at 40, and Carmen's 16 bytes bring fileSize to 56.
template <typename Record, typename SortsBefore, typename RecordSize>
RecordPlan planRecords(const std::vector<Record> &records, SortsBefore sortsBefore,
                       RecordSize recordSize) {
  RecordPlan plan;
  plan.sortedOrder.resize(records.size());
  std::iota(plan.sortedOrder.begin(), plan.sortedOrder.end(), 0);
  std::sort(plan.sortedOrder.begin(), plan.sortedOrder.end(),
            [&](uint32_t a, uint32_t b) { return sortsBefore(records[a], records[b]); });
  plan.offsets.resize(records.size());
  uint64_t position = 4 + uint64_t{4} * records.size();
  for (uint32_t index : plan.sortedOrder) {
    // Once the position passes the limit, offsets stay at kLargestFile instead of wrapping;
    // layOutMovieData then rejects the plan before any offset is written.
    plan.offsets[index] = static_cast<uint32_t>(std::min(position, kLargestFile));
    position += recordSize(records[index]);
  }
  plan.fileSize = position;
  return plan;
}

// The layout's list position covers the name and whatever comes before the list; each list entry
// adds 4 bytes, and the next record starts right after the list.
uint64_t actorRecordSize(const MovieCredits::Performer &performer) {
  return actorRecordLayout(performer.name.size()).listPosition +
         uint64_t{4} * performer.films.size();
}

uint64_t movieRecordSize(const MovieCredits::Film &film) {
  return movieRecordLayout(film.title.size()).listPosition + uint64_t{4} * film.cast.size();
}

// Writes the count, the offset table and, through `writeRecord`, each record.
template <typename Record, typename WriteRecord>
void writeFile(const std::vector<Record> &records, const RecordPlan &plan, ByteOrder order,
               std::vector<unsigned char> *bytes, WriteRecord writeRecord) {
  // The whole file starts zeroed, so the NUL after each text and every pad byte are zero without
  // being written.
  bytes->assign(plan.fileSize, 0);
  encodeInteger(records.size(), 4, order, bytes->data());
  for (size_t i = 0; i < plan.sortedOrder.size(); i++) {
    // Table entry i holds the offset of the i-th record in key order, so the table is sorted by
    // key and its offsets ascend.
    encodeInteger(plan.offsets[plan.sortedOrder[i]], 4, order, bytes->data() + 4 + 4 * i);
  }
  for (uint32_t index : plan.sortedOrder) {
    writeRecord(records[index], bytes->data() + plan.offsets[index]);
  }
}

// Writes a record's text, then at the layout's positions the count and the list of
// offsets of the records it points at.
void writeRecord(const std::string &text, RecordLayout layout, const std::vector<uint32_t> &list,
                 const std::vector<uint32_t> &targetOffsets, ByteOrder order,
                 unsigned char *record) {
  // Only the text is copied; its NUL comes from the zeroed buffer.
  memcpy(record, text.data(), text.size());
  encodeInteger(list.size(), 2, order, record + layout.countPosition);
  for (size_t i = 0; i < list.size(); i++) {
    // list[i] indexes a record of the other file, and targetOffsets turns that index into its
    // offset there.
    encodeInteger(targetOffsets[list[i]], 4, order, record + layout.listPosition + 4 * i);
  }
}

}  // namespace

static bool makeFolder(const std::string &folder, std::string *problem) {
  // A path that already exists counts as success.
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  *problem = "cannot create " + folder + ": " + strerror(errno);
  return false;
}

bool layOutMovieData(const MovieCredits &credits, ByteOrder order, MovieDataFiles *files,
                     std::string *problem) {
  const std::vector<MovieCredits::Performer> &performers = credits.performers();
  const std::vector<MovieCredits::Film> &films = credits.films();
  RecordPlan actorPlan = planRecords(
      performers,
      [](const MovieCredits::Performer &a, const MovieCredits::Performer &b) {
        // Performers are keyed by name alone, with year 0.
        return keySortsBefore({a.name, 0}, {b.name, 0});
      },
      actorRecordSize);
  RecordPlan moviePlan = planRecords(
      films,
      [](const MovieCredits::Film &a, const MovieCredits::Film &b) {
        return keySortsBefore({a.title, a.year}, {b.title, b.year});
      },
      movieRecordSize);
  // Checked after both plans and before any byte is written, so `files` is left untouched on
  // failure.
  if (actorPlan.fileSize > kLargestFile || moviePlan.fileSize > kLargestFile) {
    *problem = "the credits are too many for data files with 32-bit offsets";
    return false;
  }
  // Actor lists take their offsets from moviePlan, and movie lists take theirs from actorPlan.
  writeFile(performers, actorPlan, order, &files->actorData,
            [&](const MovieCredits::Performer &performer, unsigned char *record) {
              writeRecord(performer.name, actorRecordLayout(performer.name.size()), performer.films,
                          moviePlan.offsets, order, record);
            });
  writeFile(films, moviePlan, order, &files->movieData,
            [&](const MovieCredits::Film &film, unsigned char *record) {
              // The year byte sits just after the title's NUL, as year minus 1900; for "Dusk" at
              // 28 it is byte 28 + 4 + 1 = 33, and byte 200 stands for 2100.
              record[film.title.size() + 1] = static_cast<unsigned char>(film.year - 1900);
              writeRecord(film.title, movieRecordLayout(film.title.size()), film.cast,
                          actorPlan.offsets, order, record);
            });
  return true;
}

bool PendingMovieData::prepare(const MovieCredits &credits, const std::string &root,
                               std::string *problem, std::string *noteProblem) {
  // Cleared first, so it only ever holds the notes of this run.
  if (noteProblem != nullptr) noteProblem->clear();
  scratch_.clear();
  // The root is made before the generation is begun beside it.
  if (!makeFolder(root, problem) || !generation_.begin(root, problem)) return false;
  // What a signal removes: each file the generation may hold, then its folders.
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    for (const char *name : {kActorFileName, kMovieFileName, kAgreementStampName, kNameIndexName}) {
      std::string path = newRoot() + "/" + byteOrderFolder(order) + "/" + name;
      // Every path is listed before any byte is written, so a signal during the writes finds all
      // of them listed.
      scratch_.add(path);
      scratch_.add(scratchPathOf(path));
    }
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    scratch_.add(newRoot() + "/" + byteOrderFolder(order));
  }
  scratch_.add(newRoot());
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string folder = newRoot() + "/" + byteOrderFolder(order);
    MovieDataFiles data;
    // The only failure is a size limit, which is the same in both orders, so it is caught in the
    // first pass.
    if (!layOutMovieData(credits, order, &data, problem)) return false;
    for (const auto &[name, bytes] : {std::make_pair(kActorFileName, &data.actorData),
                                      std::make_pair(kMovieFileName, &data.movieData)}) {
      std::string notWritten;
      if (!writeFileInOneStep(folder + "/" + name, std::string(bytes->begin(), bytes->end()),
                              nullptr, &notWritten)) {
        // The generation is scratch: name the file it stands for.
        *problem = "cannot write " + orderFolderOf(root, order) + "/" + name +
                   notWritten.substr(notWritten.find(':'));
        // Removes the partly written generation, so a failed prepare leaves nothing behind.
        generation_.abandon();
        return false;
      }
    }
  }
  // The lists agree by construction: both come from the same credits, every
  // record is in its table under a key of its own, and planRecords lays the
  // records out in table order. Without the note readers check the files
  // themselves, so a note that cannot be written fails nothing.
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string notWritten;
    // Both orders' data files are already written when a stamp is written; a stamp failure is only
    // noted, and each folder's reason is joined with "; ".
    if (!writeAgreementStamp(newRoot() + "/" + byteOrderFolder(order), &notWritten) &&
        noteProblem != nullptr) {
      *noteProblem += (noteProblem->empty() ? "" : "; ") + notWritten;
    }
  }
  return true;
}

bool PendingMovieData::commit(std::string *problem) {
  // Signals stay held while `held` lives, so the swap cannot be cut short by one.
  SignalsHeld held;
  bool swapped = generation_.swapIn(problem);
  scratch_.clear();
  return swapped;
}

bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem) {
  PendingMovieData pending;
  // commit runs only after prepare succeeds, and either step fills the same `problem`.
  return pending.prepare(credits, root, problem, noteProblem) && pending.commit(problem);
}
