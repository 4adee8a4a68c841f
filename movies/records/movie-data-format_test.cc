/*
 * Checks the movie data decoders against a worked example that castdb's writer lays out, in both
 * byte orders. Further cases cut files short or change single bytes, and each decoder must then
 * fail and report the first field that lies outside the file, with its byte position. Other tests
 * cover a negative stored count, the damage message text, the order of keys and record slots.
 * workedExample builds fresh files for every case, so one case's damage never carries into the
 * next.
 */
#include "movies/records/movie-data-format.h"

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// The view spans the whole vector; the decoders take a 32-bit length.
DataBytes view(const Bytes &bytes, ByteOrder order) {
  return DataBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), order);
}

// "Al" at 16, "Bobby" at 28, "Carmen" at 40; "Cab" (1900) at 12, "Dusk" (1844) at 28.
MovieDataFiles workedExample(ByteOrder order) {
  MovieDataFiles files;
  std::string problem;
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; a failed layout still fails the test.
  EXPECT_TRUE(layOutMovieData(workedExampleCredits(), order, &files, &problem));
  return files;
}

TEST(MovieDataFormatTest, DecodesRecordsAtTheWorkedPositionsInBothOrders) {
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    SCOPED_TRACE(byteOrderFolder(order));
    MovieDataFiles files = workedExample(order);
    DataBytes actors = view(files.actorData, order), movies = view(files.movieData, order);
    DataFault fault;
    int32_t count, offset;
    ASSERT_TRUE(decodeRecordCount(actors, &count, &fault));
    EXPECT_EQ(3, count);
    // Entry 2 is the third actor, Carmen, whose record starts at 40.
    ASSERT_TRUE(decodeTableEntry(actors, 2, &offset, &fault));
    EXPECT_EQ(40, offset);

    // Carmen's name and its NUL fill bytes 40 to 46, her count starts at 48 and her list at 52, as
    // the damage cases below also show.
    struct {
      int32_t offset;
      const char *name;
      int64_t listStart;
      int32_t firstCredit;
    } actorCases[] = {{16, "Al", 24, 12}, {28, "Bobby", 36, 12}, {40, "Carmen", 52, 28}};
    for (const auto &c : actorCases) {
      ActorRecord actor;
      ASSERT_TRUE(decodeActorRecord(actors, c.offset, &actor, &fault)) << c.name;
      EXPECT_EQ(c.name, actor.name);
      EXPECT_EQ(c.listStart, actor.credits.start) << c.name;
      ASSERT_EQ(1, actor.credits.size()) << c.name;
      // Al and Bobby are each credited in Cab at 12, and Carmen in Dusk at 28.
      EXPECT_EQ(c.firstCredit, listEntry(actors, actor.credits, 0)) << c.name;
    }

    MovieRecord movie;
    ASSERT_TRUE(decodeMovieRecord(movies, 12, &movie, &fault));
    EXPECT_EQ("Cab", movie.title);
    EXPECT_EQ(1900, movie.year());
    EXPECT_EQ(20, movie.cast.start);
    ASSERT_EQ(2, movie.cast.size());
    // Cab's second cast member is Bobby, at 28.
    EXPECT_EQ(28, listEntry(movies, movie.cast, 1));
    ASSERT_TRUE(decodeMovieRecord(movies, 28, &movie, &fault));
    EXPECT_EQ("Dusk", movie.title);
    EXPECT_EQ(1844, movie.year());  // year byte 200
    EXPECT_EQ(36, movie.cast.start);
  }
}

// Each case cuts or spoils the worked example so that one field lies outside
// its file; the decoder names that field and where it would lie.
TEST(MovieDataFormatTest, NamesTheFirstFieldOutsideTheFile) {
  // Little-endian, so that writing byte 0 or byte 48 sets the low byte of a count, as the spoils
  // below expect.
  const ByteOrder order = ByteOrder::kLittleEndian;
  struct Case {
    const char *damage;
    void (*spoil)(MovieDataFiles &);
    bool (*decode)(const DataBytes &actors, const DataBytes &movies, DataFault *fault);
    DataField field;
    int64_t position;
  } cases[] = {
      {"file shorter than its count", [](MovieDataFiles &f) { f.actorData.resize(3); },
       [](const DataBytes &a, const DataBytes &, DataFault *fault) {
         int32_t count;
         // Resizing to 3 leaves fewer bytes than the count needs, so the fault lies at byte 0.
         return decodeRecordCount(a, &count, fault);
       },
       DataField::kRecordCount, 0},
      {"table longer than the file", [](MovieDataFiles &f) { f.movieData[0] = 10; },
       [](const DataBytes &, const DataBytes &m, DataFault *fault) {
         int32_t count;
         // A count of 10 needs 40 table bytes from byte 4, more than the movie file holds, so the
         // fault is placed at the table's start.
         return decodeRecordCount(m, &count, fault);
       },
       DataField::kOffsetTable, 4},
      {"table entry past the end", [](MovieDataFiles &) {},
       [](const DataBytes &a, const DataBytes &, DataFault *fault) {
         int32_t offset;
         // Entry 14 would lie at 4 + 14 * 4 = 60, past the actor file's end.
         return decodeTableEntry(a, 14, &offset, fault);
       },
       DataField::kTableEntry, 60},
      {"name without its NUL", [](MovieDataFiles &f) { f.actorData.resize(46); },
       [](const DataBytes &a, const DataBytes &, DataFault *fault) {
         ActorRecord actor;
         // Resizing to 46 drops Carmen's NUL, so her name runs off the end.
         return decodeActorRecord(a, 40, &actor, fault);
       },
       DataField::kPerformerName, 40},
      {"credit count cut off", [](MovieDataFiles &f) { f.actorData.resize(49); },
       [](const DataBytes &a, const DataBytes &, DataFault *fault) {
         ActorRecord actor;
         // Resizing to 49 keeps only one byte of the count at 48.
         return decodeActorRecord(a, 40, &actor, fault);
       },
       DataField::kCreditCount, 48},
      {"credit list past the end", [](MovieDataFiles &f) { f.actorData[48] = 2; },
       [](const DataBytes &a, const DataBytes &, DataFault *fault) {
         ActorRecord actor;
         // A count of 2 asks for a second credit that would run past the file's end.
         return decodeActorRecord(a, 40, &actor, fault);
       },
       DataField::kCreditList, 52},
      {"year byte cut off", [](MovieDataFiles &f) { f.movieData.resize(33); },
       [](const DataBytes &, const DataBytes &m, DataFault *fault) {
         MovieRecord movie;
         // Dusk's year byte lies at 28 + 5 = 33, just after its title and NUL.
         return decodeMovieRecord(m, 28, &movie, fault);
       },
       DataField::kYearByte, 33},
      {"cast count cut off", [](MovieDataFiles &f) { f.movieData.resize(35); },
       [](const DataBytes &, const DataBytes &m, DataFault *fault) {
         MovieRecord movie;
         // Resizing to 35 keeps only one byte of the cast count at 34.
         return decodeMovieRecord(m, 28, &movie, fault);
       },
       DataField::kCastCount, 34},
      {"cast list past the end", [](MovieDataFiles &f) { f.movieData.resize(39); },
       [](const DataBytes &, const DataBytes &m, DataFault *fault) {
         MovieRecord movie;
         // Resizing to 39 leaves only three bytes of the cast list that starts at 36.
         return decodeMovieRecord(m, 28, &movie, fault);
       },
       DataField::kCastList, 36},
      {"negative offset", [](MovieDataFiles &) {},
       [](const DataBytes &, const DataBytes &m, DataFault *fault) {
         MovieRecord movie;
         // A negative offset fails at the record's first field, the title.
         return decodeMovieRecord(m, -16, &movie, fault);
       },
       DataField::kFilmTitle, -16},
  };
  for (const Case &c : cases) {
    MovieDataFiles files = workedExample(order);
    c.spoil(files);
    // Preset to a field and position that no case expects, so a decoder that fails without filling
    // in the fault is caught.
    DataFault fault{DataField::kRecordCount, 12345};
    EXPECT_FALSE(c.decode(view(files.actorData, order), view(files.movieData, order), &fault))
        << c.damage;
    // Compares the names rather than the enum values, so a failure prints readable text.
    EXPECT_EQ(fieldName(c.field), std::string(fieldName(fault.field))) << c.damage;
    EXPECT_EQ(c.position, fault.position) << c.damage;
  }
}

TEST(MovieDataFormatTest, ANegativeCountListsNothing) {
  MovieDataFiles files = workedExample(ByteOrder::kLittleEndian);
  // Carmen's count is 1 at byte 48; setting its high byte at 49 gives 0x8001, which is -32767 read
  // as signed 16 bits.
  files.actorData[49] = 0x80;  // Carmen's count becomes -32767
  ActorRecord actor;
  DataFault fault;
  ASSERT_TRUE(
      decodeActorRecord(view(files.actorData, ByteOrder::kLittleEndian), 40, &actor, &fault));
  // storedCount keeps the raw value, while size() reads it as zero entries.
  EXPECT_EQ(-32767, actor.credits.storedCount);
  EXPECT_EQ(0, actor.credits.size());
}

TEST(MovieDataFormatTest, DamageMessageNamesFileFieldAndByte) {
  EXPECT_EQ("Damaged movie data file d/actordata: the credit list at byte 52 lies outside the file",
            damageMessage("d/actordata", DataFault{DataField::kCreditList, 52}));
}

}  // namespace

namespace {

// The tables' order: byte strings with unsigned bytes, a text before the longer
// texts it begins, then years, as castdb writes the tables and film orders
// films.
TEST(MovieDataFormatTest, OrdersKeysByTextThenYear) {
  const struct {
    RecordKey a, b;
    int order;
  } cases[] = {
      {{"Al", 0}, {"Al", 0}, 0},
      {{"Al", 0}, {"Alma", 0}, -1},
      {{"", 0}, {"A", 0}, -1},
      {{"Zed", 0}, {"al", 0}, -1},          // capitals first
      {{"Zed", 0}, {"\xc3\x89va", 0}, -1},  // a byte above 127 after ASCII
      {{"Dusk", 1844}, {"Dusk", 1990}, -1},
      {{"Dusk", 2027}, {"Dusk", 1772}, 1},
      {{"Dus", 2027}, {"Dusk", 1772}, -1},  // the text decides before the year
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.a.text) + " / " + std::string(c.b.text));
    int order = compareKeys(c.a, c.b);
    // Only the sign of compareKeys is checked, so it is reduced to -1, 0 or 1.
    EXPECT_EQ(c.order, (order > 0) - (order < 0));
    // keySortsBefore must agree with compareKeys in both directions, so equal keys sort before
    // neither.
    EXPECT_EQ(c.order < 0, keySortsBefore(c.a, c.b));
    EXPECT_EQ(c.order > 0, keySortsBefore(c.b, c.a));
  }
}

TEST(MovieDataFormatTest, TellsRecordSlots) {
  EXPECT_TRUE(isRecordSlot(0, 8));
  EXPECT_TRUE(isRecordSlot(4, 8));
  EXPECT_FALSE(isRecordSlot(8, 8));   // the file's end
  EXPECT_FALSE(isRecordSlot(2, 8));   // between slots
  EXPECT_FALSE(isRecordSlot(-4, 8));  // before the file
}

}  // namespace
