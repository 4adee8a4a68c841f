/*
 * Exercises checkMovieData on the worked example that layOutMovieData produces in little-endian
 * order. The fixture's check() writes the two files into a temporary folder, runs the check and
 * returns its report. ReportsTheFirstFault spoils one field of a fresh copy per case and expects
 * the report to begin with the spoiled file's path and that fault. The last test reads the data in
 * the other byte order, then with one file gone.
 */
#include "movies/castdb/movie-data-check.h"

#include <unistd.h>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// Overwrites four bytes at `position` with a little-endian value, which is how the cases replace a
// header count, a table entry or a list entry of the sample.
void put32(Bytes &bytes, size_t position, uint32_t value) {
  encodeInteger(value, 4, ByteOrder::kLittleEndian, &bytes[position]);
}

// "Al" at 16 (count at 20, list at 24), "Bobby" at 28, "Carmen" at 40 (count at
// 48, list at 52); "Cab" at 12, "Dusk" at 28.
MovieDataFiles sample() {
  std::string problem;
  MovieDataFiles files;
  // Inside a helper, a failed EXPECT_TRUE records the failure but still returns the files, so each
  // test goes on with whatever was laid out.
  EXPECT_TRUE(layOutMovieData(workedExampleCredits(), ByteOrder::kLittleEndian, &files, &problem));
  return files;
}

class MovieDataCheckTest : public testing::Test {
 protected:
  std::string check(const MovieDataFiles &files, ByteOrder order = ByteOrder::kLittleEndian) {
    writeMovieDataFiles(folder, files);
    std::string report;
    bool sound = checkMovieData(folder, order, &report);
    // Ties the return value to the report: true must come with a report holding ": sound, " and
    // false without it.
    EXPECT_EQ(sound, report.find(": sound, ") != std::string::npos) << report;
    return report;
  }

  TemporaryFolder temporary;
  // Initialised from `temporary`, which must stay declared above it, because members are built in
  // declaration order.
  std::string folder = temporary.path();
};

TEST_F(MovieDataCheckTest, ReportsSoundData) {
  EXPECT_EQ(folder + ": sound, 3 performers and 2 films, little-endian", check(sample()));
}

TEST_F(MovieDataCheckTest, ReportsTheFirstFault) {
  struct Case {
    void (*spoil)(MovieDataFiles &);
    std::string fault;
  } cases[] = {
      {[](MovieDataFiles &f) { f.actorData.resize(2); },
       "actordata: is too short for its record count"},
      {[](MovieDataFiles &f) { put32(f.movieData, 0, 10); },
       "moviedata: its header counts 10 records, more than the file holds"},
      {[](MovieDataFiles &f) { put32(f.actorData, 0, 0xFFFFFFFF); },
       "actordata: its header counts -1 records, more than the file holds"},
      {[](MovieDataFiles &f) { put32(f.actorData, 8, 30); },
       "actordata: table entry 1 holds the offset 30, not a 4-byte boundary between the "
       "table's end and the file's"},
      {[](MovieDataFiles &f) { put32(f.actorData, 4, 12); },
       "actordata: table entry 0 holds the offset 12, not a 4-byte boundary between the "
       "table's end and the file's"},
      {[](MovieDataFiles &f) { put32(f.actorData, 12, 56); },
       "actordata: table entry 2 holds the offset 56, not a 4-byte boundary between the "
       "table's end and the file's"},
      {[](MovieDataFiles &f) {
         // Swapping the first two entries puts Bobby's record (28) before Al's (16), so entry 1 no
         // longer ascends.
         put32(f.actorData, 4, 28);
         put32(f.actorData, 8, 16);
       },
       "actordata: table entry 1 is out of order"},
      {[](MovieDataFiles &f) { put32(f.actorData, 8, 16); },
       "actordata: table entry 1 is out of order"},  // a name listed twice
      {[](MovieDataFiles &f) { f.actorData.resize(46); },
       "actordata: the record at 40 has no NUL inside the file"},
      {[](MovieDataFiles &f) { f.movieData.resize(33); },
       "moviedata: the record at 28 has no year byte inside the file"},
      {[](MovieDataFiles &f) { f.actorData[49] = 0x80; },
       "actordata: the record at 40 has the negative count -32767"},
      {[](MovieDataFiles &f) { f.actorData[48] = 2; },
       "actordata: the record at 40 has a list that runs past the end of the file"},
      {[](MovieDataFiles &f) { put32(f.actorData, 24, 16); },
       "actordata: the record at 16 lists 16"},
      {[](MovieDataFiles &f) { put32(f.movieData, 36, 44); },
       "moviedata: the record at 28 lists 44"},
  };
  // Each case starts from a new sample, so faults never pile up from one case to the next.
  for (const Case &c : cases) {
    MovieDataFiles files = sample();
    c.spoil(files);
    // A position of 0 means the report opens with folder/fault; for instance byte 49 set to 0x80
    // turns Carmen's little-endian count from 1 into 0x8001, read as -32767.
    EXPECT_EQ(0u, check(files).find(folder + "/" + c.fault)) << c.fault;
  }
}

TEST_F(MovieDataCheckTest, ReportsAMissingFileAndDataOfTheOtherOrder) {
  // Little-endian data read as big-endian gives a header count of 0x03000000 for three performers,
  // far more than 56 bytes can hold.
  EXPECT_NE(std::string::npos, check(sample(), ByteOrder::kBigEndian).find("its header counts"));
  unlink((folder + "/moviedata").c_str());
  std::string report;
  EXPECT_FALSE(checkMovieData(folder, ByteOrder::kLittleEndian, &report));
  EXPECT_EQ(folder + "/moviedata: cannot be read: No such file or directory", report);
}

}  // namespace
