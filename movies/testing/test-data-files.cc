/*
 * Test helpers for the movie data files. TemporaryFolder makes a unique folder under the test's
 * temporary folder and deletes its whole tree on destruction. The write and read helpers move raw
 * bytes between vectors and files, and any read failure is reported as a test failure.
 * DamageRecorder swaps in a reporter that appends to one file-level vector, and puts the previous
 * reporter back when it is destroyed.
 */
#include "movies/testing/test-data-files.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>

#include "gtest/gtest.h"
#include "support/regular-file.h"

TemporaryFolder::TemporaryFolder() : path_(testing::TempDir() + "movies_test-XXXXXX") {
  // mkdtemp rewrites the trailing XXXXXX in place, so path_ names the created folder afterwards;
  // if it fails, the test fails but the object still exists.
  EXPECT_NE(nullptr, mkdtemp(&path_[0]));
}

TemporaryFolder::~TemporaryFolder() {
  // FTW_DEPTH visits a folder's contents before the folder itself, so remove() always finds
  // folders already empty; FTW_PHYS removes links instead of following them.
  nftw(
      path_.c_str(),
      [](const char *name, const struct stat *, int, struct FTW *) { return remove(name); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void writeBytes(const std::string &fileName, const Bytes &bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::string readFile(const std::string &fileName) {
  std::string contents, err;
  EXPECT_TRUE(readRegularFile(fileName, &contents, &err)) << fileName << ": " << err;
  return contents;
}

Bytes readBytes(const std::string &fileName) {
  std::string contents = readFile(fileName);
  return Bytes(contents.begin(), contents.end());
}

void writeMovieDataFiles(const std::string &folder, const MovieDataFiles &files) {
  writeBytes(folder + "/actordata", files.actorData);
  writeBytes(folder + "/moviedata", files.movieData);
}

bool recordsInTableOrder(const MovieRecords &records) {
  for (uint32_t i = 1; i < records.actorCount(); i++) {
    // The comparison is strict, so two equal neighbouring offsets also count as out of order.
    if (records.actorTableEntry(i) <= records.actorTableEntry(i - 1)) return false;
  }
  for (uint32_t i = 1; i < records.movieCount(); i++) {
    if (records.movieTableEntry(i) <= records.movieTableEntry(i - 1)) return false;
  }
  return true;
}

namespace {

// One vector serves every DamageRecorder, which is why only one may live at a time.
std::vector<std::string> gRecordedDamage;

void recordDamage(const std::string &message) { gRecordedDamage.push_back(message); }

}  // namespace

DamageRecorder::DamageRecorder() : replaced_(setDamageReporter(recordDamage)) {
  // Clearing here drops messages left over from an earlier recorder.
  gRecordedDamage.clear();
}

DamageRecorder::~DamageRecorder() { setDamageReporter(replaced_); }

const std::vector<std::string> &DamageRecorder::messages() const { return gRecordedDamage; }

MovieCredits workedExampleCredits() {
  MovieCredits credits;
  std::string problem;
  EXPECT_TRUE(credits.addCredit("Carmen", "Dusk", 1844, &problem));
  EXPECT_TRUE(credits.addCredit("Al", "Cab", 1900, &problem));
  EXPECT_TRUE(credits.addCredit("Bobby", "Cab", 1900, &problem));
  return credits;
}
