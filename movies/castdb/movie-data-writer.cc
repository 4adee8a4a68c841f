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

// A new file written beside the one it will replace, and the old file's second
// name while the new ones go in.
struct PendingFile {
  std::string temporaryPath;
  std::string finalPath;
  std::string keptPath;  // empty when there was no old file
};

bool makeFolder(const std::string &folder, std::string *problem) {
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  *problem = "cannot create " + folder + ": " + strerror(errno);
  return false;
}

bool writeTemporary(const std::vector<unsigned char> &bytes, const std::string &finalPath,
                    std::vector<PendingFile> *pending, std::string *problem) {
  std::string pattern = finalPath + ".new-XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd == -1) {
    *problem = "cannot write " + finalPath + ": " + strerror(errno);
    return false;
  }
  pending->push_back({pattern, finalPath, ""});
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += n;
  }
  bool complete = written == bytes.size() && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  if (close(fd) != 0 || !complete) {
    *problem = "cannot write " + finalPath + ": " + strerror(errno);
    return false;
  }
  return true;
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

// Gives the old file of `file`, if there is one, a second name beside it.
// False with `problem` set when it cannot, and then nothing has changed.
bool keepOldFile(PendingFile *file, std::string *problem) {
  struct stat old;
  std::string kept = file->temporaryPath + ".old";
  if (lstat(file->finalPath.c_str(), &old) != 0) {
    if (errno == ENOENT) return true;
  } else if (S_ISDIR(old.st_mode)) {
    errno = EISDIR;
  } else if (link(file->finalPath.c_str(), kept.c_str()) == 0) {
    file->keptPath = kept;
    return true;
  }
  *problem = "cannot replace " + file->finalPath + ": " + strerror(errno);
  return false;
}

// Puts every new file in place of its old one, or none: each old file keeps a
// second name until all the new ones are in, and goes back if one cannot go in.
// The temporary files and second names are gone afterwards either way.
bool replaceAll(std::vector<PendingFile> *pending, std::string *problem) {
  size_t kept = 0;
  while (kept < pending->size() && keepOldFile(&(*pending)[kept], problem)) kept++;
  size_t replaced = 0;
  if (kept == pending->size()) {
    while (replaced < pending->size() && rename((*pending)[replaced].temporaryPath.c_str(),
                                                (*pending)[replaced].finalPath.c_str()) == 0) {
      replaced++;
    }
    if (replaced < pending->size()) {
      *problem = "cannot replace " + (*pending)[replaced].finalPath + ": " + strerror(errno);
    }
  }
  bool complete = replaced == pending->size();
  for (size_t i = 0; i < pending->size(); i++) {
    const PendingFile &file = (*pending)[i];
    if (!complete && i < replaced) {
      if (file.keptPath.empty()) {
        unlink(file.finalPath.c_str());
      } else {
        rename(file.keptPath.c_str(), file.finalPath.c_str());
      }
    }
    if (!complete && i >= replaced) unlink(file.temporaryPath.c_str());
    if (!file.keptPath.empty()) unlink(file.keptPath.c_str());
  }
  return complete;
}

}  // namespace

bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem) {
  std::vector<PendingFile> pending;
  bool written = makeFolder(root, problem);
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    if (!written) break;
    std::string folder = root + "/" + byteOrderFolder(order);
    MovieDataFiles files;
    written = makeFolder(folder, problem) && layOutMovieData(credits, order, &files, problem) &&
              writeTemporary(files.actorData, folder + "/actordata", &pending, problem) &&
              writeTemporary(files.movieData, folder + "/moviedata", &pending, problem);
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    written = written && removeOldNote(root + "/" + byteOrderFolder(order), problem);
  }
  if (!written) {
    for (const PendingFile &file : pending) unlink(file.temporaryPath.c_str());
    return false;
  }
  if (!replaceAll(&pending, problem)) return false;
  // The lists agree by construction: both come from the same credits, every
  // record is in its table under a key of its own, and planRecords lays the
  // records out in table order. Without the note readers check the files
  // themselves, so a note that cannot be written fails nothing.
  if (noteProblem != nullptr) noteProblem->clear();
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string notWritten;
    if (!writeAgreementStamp(root + "/" + byteOrderFolder(order), &notWritten) &&
        noteProblem != nullptr) {
      *noteProblem += (noteProblem->empty() ? "" : "; ") + notWritten;
    }
  }
  return true;
}
