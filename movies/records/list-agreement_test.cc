/*
 * Lays out a small pair of movie data files with castdb's writer, breaks them in one way per case,
 * and checks that listsAgree() accepts only the untouched files and an empty database. The helpers
 * find a record's table index and offset by its text (and year), find where its list starts, and
 * overwrite 4-byte fields in the build's byte order. With them each case changes exactly one thing
 * the check has to notice. Each case starts from freshly written files, so no change carries over
 * to the next case.
 */
#include "movies/records/list-agreement.h"

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// Names built on this share their first 35 bytes, so they differ only past the first 32 bytes.
const std::string kLongName(35, 'A');

// Names that differ past the first word and past the first 32 bytes, and a
// title in two years whose year bytes differ in sign.
MovieDataFiles writtenFiles() {
  MovieCredits credits;
  std::string problem;
  const struct {
    std::string name, title;
    int year;
  } rows[] = {
      {"Al", "Cab", 1900},
      {"Bobby", "Cab", 1900},
      {"Carmel", "Dusk", 1844},
      {"Carmen", "Dusk", 1844},
      {"Carmen", "Dusk", 1990},
      {kLongName + "x", "Dusk", 1990},
      {kLongName + "y", "Cab", 1900},
      {"Abcdefgh1", "Dusk", 1990},
      {"Abcdefgh2", "Cab", 1900},
  };
  for (const auto &row : rows) {
    // A refused row fails the test with the writer's reason, but the remaining rows are still
    // added.
    EXPECT_TRUE(credits.addCredit(row.name, row.title, row.year, &problem)) << problem;
  }
  MovieDataFiles files;
  // The files are written in kDataByteOrder, the same order that listsAgree() reads.
  EXPECT_TRUE(layOutMovieData(credits, kDataByteOrder, &files, &problem)) << problem;
  return files;
}

DataBytes view(const Bytes &bytes) {
  // DataBytes keeps only the pointer, so the Bytes must outlive the view.
  return DataBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), kDataByteOrder);
}

// The table index of the record whose text is `text` (and year, for films).
int32_t indexOf(const Bytes &bytes, const std::string &text, int year = 0) {
  DataBytes file = view(bytes);
  DataFault fault;
  int32_t count, offset;
  EXPECT_TRUE(decodeRecordCount(file, &count, &fault));
  for (int32_t i = 0; i < count; i++) {
    EXPECT_TRUE(decodeTableEntry(file, i, &offset, &fault));
    std::string_view found;
    EXPECT_TRUE(file.readText(offset, &found));
    // The year byte lies right after the title's NUL and holds year - 1900 as a byte; for example,
    // 1844 is stored as -56, that is 200 unsigned. A year of 0 matches any year.
    if (found == text && (year == 0 || bytes[offset + found.size() + 1] ==
                                           static_cast<unsigned char>(year - 1900))) {
      return i;
    }
  }
  // Index 0 is returned after the failure so that callers still read inside the table.
  ADD_FAILURE() << text << " is not in the table";
  return 0;
}

int32_t offsetAt(const Bytes &bytes, int32_t index) {
  int32_t offset = 0;
  DataFault fault;
  EXPECT_TRUE(decodeTableEntry(view(bytes), index, &offset, &fault));
  return offset;
}

int32_t offsetOf(const Bytes &bytes, const std::string &text, int year = 0) {
  return offsetAt(bytes, indexOf(bytes, text, year));
}

void storeInt32(Bytes *bytes, int64_t position, int32_t value) {
  // The value goes in as its 32 bits, so a negative int32 keeps its bit pattern.
  encodeInteger(static_cast<uint32_t>(value), 4, kDataByteOrder, bytes->data() + position);
}

// Where the first entry of the list of the record at `offset` lies.
int64_t listStart(const Bytes &bytes, int32_t offset, bool film) {
  DataFault fault;
  if (film) {
    MovieRecord record;
    EXPECT_TRUE(decodeMovieRecord(view(bytes), offset, &record, &fault));
    // The decoder has already checked that the whole list lies inside the file.
    return record.cast.start;
  }
  ActorRecord record;
  EXPECT_TRUE(decodeActorRecord(view(bytes), offset, &record, &fault));
  return record.credits.start;
}

TEST(ListAgreementTest, TellsFilesThatCanBeSearchedFromBothEnds) {
  const struct {
    const char *change;
    bool agree;
    std::function<void(MovieDataFiles *)> apply;
  } cases[] = {
      {"as written", true, [](MovieDataFiles *) {}},
      {"a cast entry names another performer", false,
       [](MovieDataFiles *f) {
         // Carmel is not credited with Cab. Counts and alignment stay right, so only the pair
         // product can tell the sides apart.
         storeInt32(&f->movieData, listStart(f->movieData, offsetOf(f->movieData, "Cab"), true),
                    offsetOf(f->actorData, "Carmel"));
       }},
      {"a credit names another film", false,
       [](MovieDataFiles *f) {
         // Al is not in the cast of Dusk 1844, so the credit side now holds a pair that the cast
         // side lacks.
         storeInt32(&f->actorData, listStart(f->actorData, offsetOf(f->actorData, "Al"), false),
                    offsetOf(f->movieData, "Dusk", 1844));
       }},
      {"a credit one byte into its film's record", false,
       [](MovieDataFiles *f) {
         // The entry is no longer a multiple of 4, which the walk rejects through the entry's low
         // bits.
         storeInt32(&f->actorData, listStart(f->actorData, offsetOf(f->actorData, "Al"), false),
                    offsetOf(f->movieData, "Cab", 1900) + 1);
       }},
      {"a name equal to the one before it", false,
       [](MovieDataFiles *f) { f->actorData[offsetOf(f->actorData, "Carmen") + 5] = 'l'; }},
      {"a name equal to the one before it past 32 bytes", false,
       [](MovieDataFiles *f) {
         // Byte 35 becomes 'x', so this name equals kLongName + "x" before it; keys must rise
         // strictly.
         f->actorData[offsetOf(f->actorData, kLongName + "y") + kLongName.size()] = 'x';
       }},
      {"a name equal to the one before it past 8 bytes", false,
       [](MovieDataFiles *f) { f->actorData[offsetOf(f->actorData, "Abcdefgh2") + 8] = '1'; }},
      {"a name sorting before the one before it", false,
       [](MovieDataFiles *f) { f->actorData[offsetOf(f->actorData, "Bobby")] = 'Z'; }},
      {"a film equal to the one before it", false,
       [](MovieDataFiles *f) {
         // Byte 5 is the year byte after "Dusk" and its NUL; it now matches the Dusk 1844 entry
         // before it.
         f->movieData[offsetOf(f->movieData, "Dusk", 1990) + 5] =
             static_cast<unsigned char>(1844 - 1900);
       }},
      {"a table naming one record twice", false,
       [](MovieDataFiles *f) { storeInt32(&f->actorData, 8, offsetAt(f->actorData, 0)); }},
      {"a table entry between records", false,
       [](MovieDataFiles *f) { storeInt32(&f->actorData, 8, offsetAt(f->actorData, 1) + 2); }},
      {"a film left out of its table", false,
       [](MovieDataFiles *f) { storeInt32(&f->movieData, 0, offsetAt(f->movieData, 0) / 4 - 2); }},
      {"a credit count one too many", false,
       [](MovieDataFiles *f) {
         int32_t al = offsetOf(f->actorData, "Al");
         int64_t count = listStart(f->actorData, al, false) - 4;
         // "Al" takes 3 bytes with its NUL, so layoutAfter(3) puts the count at 4 and the list at
         // 8. Storing 2 there adds one extra pair, read from the 4 bytes after Al's only credit.
         encodeInteger(2, 2, kDataByteOrder, f->actorData.data() + count);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change);
    // Each case gets fresh files, so no earlier change leaks into it.
    MovieDataFiles files = writtenFiles();
    c.apply(&files);
    EXPECT_EQ(c.agree, listsAgree(view(files.actorData), view(files.movieData)));
  }
}

TEST(ListAgreementTest, EmptyFilesAgree) {
  MovieDataFiles files;
  std::string problem;
  // With no records, both sides keep count 0 and product 1, so they agree.
  ASSERT_TRUE(layOutMovieData(MovieCredits(), kDataByteOrder, &files, &problem));
  EXPECT_TRUE(listsAgree(view(files.actorData), view(files.movieData)));
}

}  // namespace
