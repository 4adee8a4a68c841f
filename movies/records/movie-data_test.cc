#include "movies/records/movie-data.h"

#include <sys/stat.h>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

class MovieDataTest : public testing::Test {
 protected:
  // Writes the worked example in `order` and returns what usable() says of it.
  std::string damageOf(void (*spoil)(MovieDataFiles &), ByteOrder order = kDataByteOrder) {
    MovieDataFiles files;
    std::string problem;
    EXPECT_TRUE(layOutMovieData(workedExampleCredits(), order, &files, &problem));
    spoil(files);
    writeMovieDataFiles(folder, files);
    std::string damage;
    EXPECT_EQ(damage.empty(), MovieData(folder).usable(&damage));
    return damage;
  }

  TemporaryFolder temporary;
  std::string folder = temporary.path();
};

TEST_F(MovieDataTest, ReadsTheRecordsOfSoundFiles) {
  EXPECT_EQ("", damageOf([](MovieDataFiles &) {}));
  MovieData data(folder);
  const MovieRecords &records = data.records();
  int32_t carmen = records.lookUpActor("Carmen");
  ASSERT_EQ(40, carmen);
  ASSERT_EQ(1, records.credits(carmen).size());
  EXPECT_EQ((film{"Dusk", "1844"}), records.movie(records.credits(carmen)[0]));
}

TEST_F(MovieDataTest, NamesTheFileThatIsEmptyOrWhoseHeaderDoesNotFit) {
  struct Case {
    void (*spoil)(MovieDataFiles &);
    std::string damage;
  } cases[] = {
      {[](MovieDataFiles &f) { f.movieData.clear(); }, "moviedata: the file is empty"},
      {[](MovieDataFiles &f) { f.actorData.resize(1); },
       "actordata: the file is too short for its record count"},
      {[](MovieDataFiles &f) { encodeInteger(14, 4, kDataByteOrder, f.actorData.data()); },
       "actordata: its header counts 14 records, more than the file holds (damaged, or data of "
       "the other byte order)"},
      {[](MovieDataFiles &f) { encodeInteger(0x80000000u, 4, kDataByteOrder, f.actorData.data()); },
       "actordata: its header counts -2147483648 records, more than the file holds (damaged, or "
       "data of the other byte order)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ("Damaged movie data file " + folder + "/" + c.damage, damageOf(c.spoil));
  }
}

// Sound data of the other byte order is named as such, not as damage; a file
// whose count fits neither order is damage still.
TEST_F(MovieDataTest, NamesDataOfTheOtherByteOrder) {
  const std::string own = byteOrderFolder(kDataByteOrder);
  ByteOrder other =
      kDataByteOrder == ByteOrder::kBigEndian ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
  EXPECT_EQ("Movie data of the wrong byte order: " + folder + " holds " + byteOrderFolder(other) +
                " data, and this program reads " + own + " data",
            damageOf([](MovieDataFiles &) {}, other));
  std::string damage;
  EXPECT_FALSE(MovieData(folder + "//").usable(&damage));
  EXPECT_EQ("Movie data of the wrong byte order: " + folder + " holds " + byteOrderFolder(other) +
                " data, and this program reads " + own + " data",
            damage);
  EXPECT_EQ("Damaged movie data file " + folder +
                "/actordata: its header counts 50331648 records, more than the file holds "
                "(damaged, or data of the other byte order)",
            damageOf([](MovieDataFiles &f) { f.movieData.resize(8); }, other));
}

// Damage met by offset is reported, and the read gives what an absent record
// gives, so that a program whose reporter returns reads nothing outside.
TEST_F(MovieDataTest, ReportsDamageMetByOffsetAndReadsItAsEmpty) {
  EXPECT_EQ("", damageOf([](MovieDataFiles &f) { f.actorData[48] = 2; }));  // Carmen's count
  MovieData data(folder);
  const MovieRecords &records = data.records();
  DamageRecorder damage;
  EXPECT_EQ(0, records.credits(40).size());
  EXPECT_EQ("", records.actorName(60));
  EXPECT_EQ(film(), records.movie(-4));
  EXPECT_EQ(0u, records.actorSlot(18));
  const std::string prefix = "Damaged movie data file " + folder;
  EXPECT_EQ((std::vector<std::string>{
                prefix + "/actordata: the credit list at byte 52 lies outside the file",
                prefix + "/actordata: the performer name at byte 60 lies outside the file",
                prefix + "/moviedata: the film title at byte -4 lies outside the file",
                prefix + "/actordata: the record offset at byte 18 lies outside the file"}),
            damage.messages());
}

// Each file is opened once, without waiting: a named pipe in a file's place
// counts as a file that did not open, an empty file as one that cannot be read.
TEST_F(MovieDataTest, OpensWithoutWaitingAndMapsNothingForAnEmptyFile) {
  ASSERT_EQ(0, mkfifo((folder + "/actordata").c_str(), 0600));
  writeBytes(folder + "/moviedata", Bytes());
  MovieData data(folder);
  EXPECT_FALSE(data.actors().opened());
  EXPECT_TRUE(data.movies().opened());
  EXPECT_FALSE(data.opened());
  EXPECT_EQ(0u, data.movies().bytes(kDataByteOrder).size());
  EXPECT_EQ("Damaged movie data file " + folder + "/moviedata: the file is empty",
            data.movies().headerDamage(kDataByteOrder));
}

}  // namespace
