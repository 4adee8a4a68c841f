/*
 * Tests imdb against two kinds of files: bytes laid out by hand at the format's positions, and
 * files made by the castdb writer from MovieCredits. The tests cover exact-match lookups, empty
 * tables, stored order, missing files and the readiness check. They also spoil single fields of
 * the hand-made bytes and check the first damage message each lookup reports. Every test writes
 * into its own temporary folder, so files from one case are overwritten by the next within a test.
 */
#include "movies/imdb.h"

#include "gtest/gtest.h"
#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/records/movie-data-format.h"
#include "movies/testing/test-data-files.h"

namespace {

// Writes in kDataByteOrder, the order this build reads, so the hand-made files decode correctly on
// either platform.
void put32(Bytes &bytes, size_t position, uint32_t value) {
  encodeInteger(value, 4, kDataByteOrder, &bytes[position]);
}

void put16(Bytes &bytes, size_t position, uint16_t value) {
  encodeInteger(value, 2, kDataByteOrder, &bytes[position]);
}

// Writes only the text and its NUL; the pad bytes after it keep their 0xEE.
void putText(Bytes &bytes, size_t position, const std::string &text) {
  std::copy(text.begin(), text.end(), bytes.begin() + position);
  bytes[position + text.size()] = '\0';
}

// Laid out by hand at the worked positions of the format, with every pad byte
// 0xEE so that a reader that used a pad byte would go wrong:
//   actordata: "Al" at 16 (count at 20, list at 24), "Bobby" at 28 (count at 34,
//   list at 36), "Carmen" at 40 (count at 48, list at 52).
//   moviedata: "Cab" at 12 (year byte 0 at 16, count at 18, list at 20), "Dusk" at
//   28 (year byte 200 at 33, count at 34, list at 36).
struct HandMadeData {
  // Sizes end exactly at the last list entry, so one byte past any record lies outside the file.
  Bytes actors = Bytes(56, 0xEE);
  Bytes movies = Bytes(40, 0xEE);

  HandMadeData() {
    // Header: three records, then offsets in name order, "Al" < "Bobby" < "Carmen", as the binary
    // search needs.
    put32(actors, 0, 3);
    put32(actors, 4, 16);
    put32(actors, 8, 28);
    put32(actors, 12, 40);
    putText(actors, 16, "Al");
    // "Al" plus NUL is 3 bytes, padded to 4, so the count is at 16+4=20; count end 6, rounded up
    // to 8, puts the list at 24.
    put16(actors, 20, 1);
    put32(actors, 24, 12);
    putText(actors, 28, "Bobby");
    put16(actors, 34, 1);
    put32(actors, 36, 12);
    putText(actors, 40, "Carmen");
    put16(actors, 48, 1);
    put32(actors, 52, 28);

    put32(movies, 0, 2);
    put32(movies, 4, 12);
    put32(movies, 8, 28);
    putText(movies, 12, "Cab");
    // Year byte 0 reads as 1900; the 200 below is -56 as a signed byte, so 1844.
    movies[16] = 0;
    put16(movies, 18, 2);
    // Cab's cast points to the records of Al (16) and Bobby (28).
    put32(movies, 20, 16);
    put32(movies, 24, 28);
    putText(movies, 28, "Dusk");
    movies[33] = 200;
    put16(movies, 34, 1);
    // Dusk's one cast entry ends at byte 40, the file's size.
    put32(movies, 36, 40);
  }

  // Returns the folder so a test can pass the call straight to imdb's constructor.
  std::string writeTo(const std::string &folder) const {
    writeBytes(folder + "/actordata", actors);
    writeBytes(folder + "/moviedata", movies);
    return folder;
  }
};

class ImdbTest : public testing::Test {
 protected:
  TemporaryFolder temporary;
  // Initialized after temporary because members are built in declaration order.
  std::string folder = temporary.path();
};

TEST_F(ImdbTest, ReadsRecordsAtTheWorkedPositionsWithoutReadingPadBytes) {
  imdb db(HandMadeData().writeTo(folder));
  ASSERT_TRUE(db.good());
  std::vector<film> films;
  ASSERT_TRUE(db.getCredits("Al", films));
  EXPECT_EQ((std::vector<film>{{"Cab", "1900"}}), films);
  ASSERT_TRUE(db.getCredits("Bobby", films));
  EXPECT_EQ((std::vector<film>{{"Cab", "1900"}}), films);
  ASSERT_TRUE(db.getCredits("Carmen", films));
  EXPECT_EQ((std::vector<film>{{"Dusk", "1844"}}), films);
  std::vector<std::string> players;
  ASSERT_TRUE(db.getCast(film{"Cab", "1900"}, players));
  EXPECT_EQ((std::vector<std::string>{"Al", "Bobby"}), players);
  ASSERT_TRUE(db.getCast(film{"Dusk", "1844"}, players));
  EXPECT_EQ((std::vector<std::string>{"Carmen"}), players);
}

TEST_F(ImdbTest, NamesAndFilmsNotStoredExactlyAreNotFoundAndEmptyTheOutput) {
  imdb db(HandMadeData().writeTo(folder));
  // Names differing by case, a trailing space, a prefix, an extension, emptiness or a non-ASCII
  // byte pair must all miss; films is prefilled to prove it is cleared.
  for (const char *name : {"al", "Al ", "A", "Bob", "Carme", "Carmen!", "Zed", "", "\xc3\xa9"}) {
    std::vector<film> films{{"left", "over"}};
    EXPECT_FALSE(db.getCredits(name, films)) << name;
    EXPECT_TRUE(films.empty()) << name;
  }
  // "900" against the stored 1900 shows that year text matches only as the full number.
  for (const film &movie : std::vector<film>{{"Cab", "1901"},
                                             {"Cab", "900"},
                                             {"Ca", "1900"},
                                             {"cab", "1900"},
                                             {"Zoo", "1999"},
                                             {"", ""}}) {
    std::vector<std::string> players{"left over"};
    EXPECT_FALSE(db.getCast(movie, players)) << movie.title << " " << movie.year;
    EXPECT_TRUE(players.empty()) << movie.title << " " << movie.year;
  }
}

TEST_F(ImdbTest, FindsNothingWhenTheTablesAreEmpty) {
  // Four zero bytes: a record count of 0 and no table.
  writeBytes(folder + "/actordata", Bytes(4, 0));
  writeBytes(folder + "/moviedata", Bytes(4, 0));
  imdb db(folder);
  std::vector<film> films;
  EXPECT_FALSE(db.getCredits("Al", films));
  std::vector<std::string> players;
  EXPECT_FALSE(db.getCast(film{"Cab", "1900"}, players));
}

// Lists keep the order credits were added, not year or name order: Mo Tan's films come back as
// Zinc 2001, Arc 1772, Arc 2027.
TEST_F(ImdbTest, ReturnsListsInStoredOrderAndAPerformerWithoutFilms) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Zinc", 2001, &problem));
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Arc", 1772, &problem));
  ASSERT_TRUE(credits.addCredit("Al Vee", "Zinc", 2001, &problem));
  ASSERT_TRUE(credits.addCredit("Mo Tan", "Arc", 2027, &problem));
  ASSERT_TRUE(credits.addPerformer("Nobody Yet", &problem));
  ASSERT_TRUE(writeMovieData(credits, folder, &problem)) << problem;

  // The writer puts the files under a folder named for the byte order.
  imdb db(folder + "/" + byteOrderFolder(kDataByteOrder));
  std::vector<film> films;
  ASSERT_TRUE(db.getCredits("Mo Tan", films));
  EXPECT_EQ((std::vector<film>{{"Zinc", "2001"}, {"Arc", "1772"}, {"Arc", "2027"}}), films);
  // A performer with no credits is found, so the call returns true with an empty list.
  EXPECT_TRUE(db.getCredits("Nobody Yet", films));
  EXPECT_TRUE(films.empty());
  std::vector<std::string> players;
  ASSERT_TRUE(db.getCast(film{"Zinc", "2001"}, players));
  EXPECT_EQ((std::vector<std::string>{"Mo Tan", "Al Vee"}), players);
  ASSERT_TRUE(db.getCast(film{"Arc", "2027"}, players));
  EXPECT_EQ((std::vector<std::string>{"Mo Tan"}), players);
}

TEST_F(ImdbTest, IsNotGoodWhenEitherFileIsMissing) {
  HandMadeData data;
  writeBytes(folder + "/actordata", data.actors);
  EXPECT_FALSE(imdb(folder).good());
  // A folder that does not exist also makes good() false.
  EXPECT_FALSE(imdb(folder + "/nowhere").good());
  writeBytes(folder + "/moviedata", data.movies);
  EXPECT_TRUE(imdb(folder).good());
  EXPECT_TRUE(imdb(folder + "/").good());  // a doubled slash is fine
}

TEST_F(ImdbTest, MovieDataIsReadyOnlyWhenBothFilesOpenAndFit) {
  HandMadeData data;
  std::string problem;
  writeBytes(folder + "/actordata", data.actors);
  EXPECT_FALSE(movieDataReady(imdb(folder), &problem));
  EXPECT_EQ("Data directory not found!  Aborting...", problem);
  // An existing but empty moviedata passes good() yet fails the readiness check.
  writeBytes(folder + "/moviedata", Bytes());
  EXPECT_FALSE(movieDataReady(imdb(folder), &problem));
  EXPECT_EQ("Damaged movie data file " + folder + "/moviedata: the file is empty", problem);
  writeBytes(folder + "/moviedata", data.movies);
  EXPECT_TRUE(movieDataReady(imdb(folder), &problem)) << problem;
}

// A lookup that meets a damaged record reports it, first of all, instead of
// reading outside the mapping; the program's reporter then ends the program.
TEST_F(ImdbTest, LookupsReportDamagedRecords) {
  // Each case names the damage, a function that spoils fresh bytes, which lookup meets it, and the
  // expected message after the path.
  struct Case {
    const char *damage;
    void (*spoil)(HandMadeData &);
    bool lookUpFilm;
    const char *message;
  } cases[] = {
      {"table offset past the end", [](HandMadeData &d) { put32(d.actors, 8, 5000); }, false,
       "actordata: the performer name at byte 5000 lies outside the file"},
      {"negative table offset", [](HandMadeData &d) { put32(d.actors, 12, 0xFFFFFFF0); }, false,
       "actordata: the performer name at byte -16 lies outside the file"},
      {"last name without its NUL", [](HandMadeData &d) { d.actors.resize(46); }, false,
       "actordata: the performer name at byte 40 lies outside the file"},
      {"credit list past the end", [](HandMadeData &d) { put16(d.actors, 48, 2); }, false,
       "actordata: the credit list at byte 52 lies outside the file"},
      {"credit pointing outside moviedata", [](HandMadeData &d) { put32(d.actors, 52, 40); }, false,
       "moviedata: the film title at byte 40 lies outside the file"},
      {"title whose year byte is missing", [](HandMadeData &d) { d.movies.resize(33); }, true,
       "moviedata: the year byte at byte 33 lies outside the file"},
      {"cast pointing outside actordata", [](HandMadeData &d) { put32(d.movies, 36, 0x7FFFFFFF); },
       true, "actordata: the performer name at byte 2147483647 lies outside the file"},
  };
  // Fresh HandMadeData per case, so only one field is spoiled at a time.
  for (const Case &c : cases) {
    HandMadeData data;
    c.spoil(data);
    data.writeTo(folder);
    imdb db(folder);
    std::vector<film> films;
    std::vector<std::string> players;
    DamageRecorder damage;
    if (c.lookUpFilm) {
      db.getCast(film{"Dusk", "1844"}, players);
    } else {
      // Looking up "Carmen" probes table entry 1 (Bobby) first, then entry 2, which is how both
      // spoiled table offsets are reached.
      db.getCredits("Carmen", films);
    }
    // Only the first message is compared, the one for the first bad read.
    ASSERT_FALSE(damage.messages().empty()) << c.damage;
    EXPECT_EQ("Damaged movie data file " + folder + "/" + c.message, damage.messages()[0])
        << c.damage;
  }
}

TEST_F(ImdbTest, NeverReadsAFailedMapping) {
  // Empty files still open, so good() is true, but the first lookup must report the missing record
  // count.
  writeBytes(folder + "/actordata", Bytes());
  writeBytes(folder + "/moviedata", Bytes());
  imdb db(folder);
  EXPECT_TRUE(db.good());
  std::vector<film> films;
  DamageRecorder damage;
  EXPECT_FALSE(db.getCredits("Al", films));
  EXPECT_EQ((std::vector<std::string>{"Damaged movie data file " + folder +
                                      "/actordata: the record count at byte 0 lies outside the "
                                      "file"}),
            damage.messages());
}

}  // namespace
