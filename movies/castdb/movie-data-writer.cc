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

const uint64_t kLargestFile = INT32_MAX;  // offsets are signed 32-bit

// Where each record of one file starts, indexed like the records of MovieCredits.
struct RecordPlan {
  std::vector<uint32_t> sortedOrder;  // record indexes in table order
  std::vector<uint32_t> offsets;
  uint64_t fileSize;
};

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
    plan.offsets[index] = static_cast<uint32_t>(std::min(position, kLargestFile));
    position += recordSize(records[index]);
  }
  plan.fileSize = position;
  return plan;
}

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
  bytes->assign(plan.fileSize, 0);
  encodeInteger(records.size(), 4, order, bytes->data());
  for (size_t i = 0; i < plan.sortedOrder.size(); i++) {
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
  memcpy(record, text.data(), text.size());
  encodeInteger(list.size(), 2, order, record + layout.countPosition);
  for (size_t i = 0; i < list.size(); i++) {
    encodeInteger(targetOffsets[list[i]], 4, order, record + layout.listPosition + 4 * i);
  }
}

bool makeFolder(const std::string &folder, std::string *problem) {
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  *problem = "cannot create " + folder + ": " + strerror(errno);
  return false;
}

}  // namespace

bool layOutMovieData(const MovieCredits &credits, ByteOrder order, MovieDataFiles *files,
                     std::string *problem) {
  const std::vector<MovieCredits::Performer> &performers = credits.performers();
  const std::vector<MovieCredits::Film> &films = credits.films();
  RecordPlan actorPlan = planRecords(
      performers,
      [](const MovieCredits::Performer &a, const MovieCredits::Performer &b) {
        return keySortsBefore({a.name, 0}, {b.name, 0});
      },
      actorRecordSize);
  RecordPlan moviePlan = planRecords(
      films,
      [](const MovieCredits::Film &a, const MovieCredits::Film &b) {
        return keySortsBefore({a.title, a.year}, {b.title, b.year});
      },
      movieRecordSize);
  if (actorPlan.fileSize > kLargestFile || moviePlan.fileSize > kLargestFile) {
    *problem = "the credits are too many for data files with 32-bit offsets";
    return false;
  }
  writeFile(performers, actorPlan, order, &files->actorData,
            [&](const MovieCredits::Performer &performer, unsigned char *record) {
              writeRecord(performer.name, actorRecordLayout(performer.name.size()), performer.films,
                          moviePlan.offsets, order, record);
            });
  writeFile(films, moviePlan, order, &files->movieData,
            [&](const MovieCredits::Film &film, unsigned char *record) {
              record[film.title.size() + 1] = static_cast<unsigned char>(film.year - 1900);
              writeRecord(film.title, movieRecordLayout(film.title.size()), film.cast,
                          actorPlan.offsets, order, record);
            });
  return true;
}

namespace {

// Removes the folder's note that its lists agree before its files change, so
// that no note of the old files can outlive them. A note that is not a regular
// file can never be taken, and is left for the new note's writing to report.
bool removeOldNote(const std::string &folder, std::string *problem) {
  std::string note = folder + "/" + kAgreementStampName;
  struct stat status;
  if (unlink(note.c_str()) == 0 || errno == ENOENT) return true;
  int reason = errno;
  if (lstat(note.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return true;
  *problem = "cannot remove the old " + note + ": " + strerror(reason);
  return false;
}

// The old file's second name while the new files go in.
std::string keptPathOf(const std::string &path) { return scratchPathOf(path) + ".old"; }

}  // namespace

bool PendingMovieData::keepOldFile(File *file, std::string *problem) {
  struct stat old;
  std::string kept = keptPathOf(file->path);
  if (lstat(file->path.c_str(), &old) != 0) {
    if (errno == ENOENT) return true;
  } else if (S_ISDIR(old.st_mode)) {
    errno = EISDIR;
  } else if ((unlink(kept.c_str()) == 0 || errno == ENOENT) &&
             link(file->path.c_str(), kept.c_str()) == 0) {
    file->kept = true;
    return true;
  }
  *problem = "cannot replace " + file->path + ": " + strerror(errno);
  return false;
}

PendingMovieData::~PendingMovieData() { removeScratch(); }

void PendingMovieData::removeScratch() {
  for (const File &file : files_) unlink(scratchPathOf(file.path).c_str());
  files_.clear();
  scratch_.clear();
}

bool PendingMovieData::prepare(const MovieCredits &credits, const std::string &root,
                               std::string *problem) {
  removeScratch();
  root_ = root;
  bool written = makeFolder(root, problem);
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    if (!written) break;
    std::string folder = root + "/" + byteOrderFolder(order);
    MovieDataFiles data;
    written = makeFolder(folder, problem) && layOutMovieData(credits, order, &data, problem);
    for (const std::vector<unsigned char> *bytes : {&data.actorData, &data.movieData}) {
      if (!written) break;
      std::string path =
          folder + "/" + (bytes == &data.actorData ? kActorFileName : kMovieFileName);
      written = scratch_.add(scratchPathOf(path)) &&
                writeScratchFile(path, std::string(bytes->begin(), bytes->end()), nullptr, problem);
      if (written) files_.push_back({path, false});
    }
  }
  if (!written) removeScratch();
  return written;
}

bool PendingMovieData::replaceAll(std::string *problem) {
  // A signal waits until every file is in place or none is.
  SignalsHeld held;
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    if (!removeOldNote(root_ + "/" + byteOrderFolder(order), problem)) return false;
  }
  size_t kept = 0;
  while (kept < files_.size() && keepOldFile(&files_[kept], problem)) kept++;
  size_t replaced = 0;
  if (kept == files_.size()) {
    while (replaced < files_.size() && rename(scratchPathOf(files_[replaced].path).c_str(),
                                              files_[replaced].path.c_str()) == 0) {
      replaced++;
    }
    if (replaced < files_.size()) {
      *problem = "cannot replace " + files_[replaced].path + ": " + strerror(errno);
    }
  }
  bool complete = replaced == files_.size();
  for (size_t i = 0; i < files_.size(); i++) {
    const File &file = files_[i];
    if (!complete && i < replaced) {
      if (file.kept) {
        rename(keptPathOf(file.path).c_str(), file.path.c_str());
      } else {
        unlink(file.path.c_str());
      }
    }
    if (file.kept) unlink(keptPathOf(file.path).c_str());
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string folder = root_ + "/" + byteOrderFolder(order), notSynced;
    if (complete && !syncFolder(folder, &notSynced)) complete = false, *problem = notSynced;
  }
  return complete;
}

bool PendingMovieData::commit(std::string *problem, std::string *noteProblem) {
  if (noteProblem != nullptr) noteProblem->clear();
  bool replaced = replaceAll(problem);
  removeScratch();
  if (!replaced) return false;
  // The lists agree by construction: both come from the same credits, every
  // record is in its table under a key of its own, and planRecords lays the
  // records out in table order. Without the note readers check the files
  // themselves, so a note that cannot be written fails nothing.
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string notWritten;
    if (!writeAgreementStamp(root_ + "/" + byteOrderFolder(order), &notWritten) &&
        noteProblem != nullptr) {
      *noteProblem += (noteProblem->empty() ? "" : "; ") + notWritten;
    }
  }
  return true;
}

bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem) {
  PendingMovieData pending;
  return pending.prepare(credits, root, problem) && pending.commit(problem, noteProblem);
}
