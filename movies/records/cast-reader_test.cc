#include "movies/records/cast-reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "movies/castdb/synthetic-credits.h"
#include "movies/records/movie-data.h"
#include "movies/testing/test-data-files.h"

namespace {

std::vector<int32_t> entries(const MovieRecords::List &list) {
  std::vector<int32_t> all;
  for (int32_t i = 0; i < list.size(); i++) all.push_back(list[i]);
  return all;
}

// Read through windows of every size, from one smaller than a page (every
// record falls back to the mapping) to one larger than the file, any rising
// offsets (records, places inside them, places past the end) give the casts
// and the damage that reading the mapping gives.
TEST(CastReaderTest, GivesWhatTheMappingGivesThroughAnyWindow) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(makeSyntheticCredits({300, 400, 3000, 11}, &credits, &problem)) << problem;
  TemporaryFolder folder;
  ASSERT_TRUE(writeMovieData(credits, folder.path(), &problem)) << problem;
  MovieData data(folder.path() + "/" + byteOrderFolder(kDataByteOrder));
  ASSERT_TRUE(data.usable(&problem)) << problem;
  const MovieRecords &records = data.records();
  ASSERT_GE(records.movieFileDescriptor(), 0);
  ASSERT_GT(records.movieFileSize(), 3 * 4096u);

  std::mt19937 rng(5);
  std::vector<int32_t> offsets;
  for (uint32_t i = 0; i < records.movieCount(); i++) offsets.push_back(records.movieTableEntry(i));
  for (int i = 0; i < 300; i++) {
    offsets.push_back(static_cast<int32_t>(rng() % (records.movieFileSize() + 64)));
  }
  std::sort(offsets.begin(), offsets.end());

  for (size_t window : {size_t{100}, size_t{4096}, size_t{6000}, size_t{65536}, size_t{1} << 20}) {
    SCOPED_TRACE("window of " + std::to_string(window) + " bytes");
    CastReader reader(records, true, window);
    for (int32_t offset : offsets) {
      std::vector<int32_t> expected, got;
      std::vector<std::string> expectedDamage, damage;
      {
        DamageRecorder mapped;
        expected = entries(records.cast(offset));
        expectedDamage = mapped.messages();
      }
      {
        DamageRecorder read;
        got = entries(reader.cast(offset));
        damage = read.messages();
      }
      ASSERT_EQ(expected, got) << "at " << offset;
      ASSERT_EQ(expectedDamage, damage) << "at " << offset;
    }
  }
}

// A movie file that grows after it was mapped: the window ends where the
// mapping does, so that an offset past the mapped end gives what the mapping
// gives there (nothing, and damage), never a record that was written since.
TEST(CastReaderTest, AGrownFileIsReadOnlyAsFarAsItWasMapped) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(makeSyntheticCredits({300, 400, 3000, 11}, &credits, &problem)) << problem;
  TemporaryFolder folder;
  ASSERT_TRUE(writeMovieData(credits, folder.path(), &problem)) << problem;
  const std::string dataFolder = folder.path() + "/" + byteOrderFolder(kDataByteOrder);
  MovieData data(dataFolder);
  ASSERT_TRUE(data.usable(&problem)) << problem;
  const MovieRecords &records = data.records();
  const uint32_t mapped = records.movieFileSize();

  // The file grows by a copy of itself, so that every offset past the mapped
  // end starts a record in the file as it is now.
  std::string bytes;
  {
    std::ifstream in(dataFolder + "/moviedata", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(bytes.size(), mapped);
  std::ofstream(dataFolder + "/moviedata", std::ios::binary | std::ios::app) << bytes;

  CastReader reader(records, true, size_t{1} << 20);
  for (uint32_t i = 0; i < records.movieCount(); i += 37) {
    int32_t offset = static_cast<int32_t>(mapped + records.movieTableEntry(i));
    std::vector<int32_t> expected, got;
    std::vector<std::string> expectedDamage, damage;
    {
      DamageRecorder mapping;
      expected = entries(records.cast(offset));
      expectedDamage = mapping.messages();
    }
    {
      DamageRecorder read;
      got = entries(reader.cast(offset));
      damage = read.messages();
    }
    ASSERT_EQ(expected, got) << "at " << offset;
    ASSERT_EQ(expectedDamage, damage) << "at " << offset;
  }
}

}  // namespace
