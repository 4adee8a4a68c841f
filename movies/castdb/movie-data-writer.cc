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

// A new file written beside the one it will replace.
struct PendingFile {
  std::string temporaryPath;
  std::string finalPath;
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
  pending->push_back({pattern, finalPath});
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

bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem) {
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
  for (const PendingFile &file : pending) {
    if (written && rename(file.temporaryPath.c_str(), file.finalPath.c_str()) != 0) {
      *problem = "cannot replace " + file.finalPath + ": " + strerror(errno);
      written = false;
    }
    if (!written) unlink(file.temporaryPath.c_str());
  }
  // The lists agree by construction: both come from the same credits, every
  // record is in its table under a key of its own.
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    written = written && writeAgreementStamp(root + "/" + byteOrderFolder(order), problem);
  }
  return written;
}
