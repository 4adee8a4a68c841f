#include "movies/records/costar-tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "movies/castdb/movie-data-writer.h"
#include "movies/records/movie-data.h"
#include "movies/testing/test-data-files.h"

namespace {

// "Mo" made "Apex" (1999) with P00 to P21 and "Brink" (2000) with P05 and P20.
MovieCredits moAndTwentyTwoCostars() {
  MovieCredits credits;
  std::string problem;
  EXPECT_TRUE(credits.addCredit("Mo", "Apex", 1999, &problem));
  for (int i = 21; i >= 0; i--) {
    std::string name = std::string(i < 10 ? "P0" : "P") + std::to_string(i);
    EXPECT_TRUE(credits.addCredit(name, "Apex", 1999, &problem));
  }
  EXPECT_TRUE(credits.addCredit("P20", "Brink", 2000, &problem));
  EXPECT_TRUE(credits.addCredit("Mo", "Brink", 2000, &problem));
  EXPECT_TRUE(credits.addCredit("P05", "Brink", 2000, &problem));
  return credits;
}

// Rewrites `files` with the actor records laid out in `order` (the places, in
// name order, of the records to write one after another), the offset table and
// the cast lists pointing to their new places.
void reorderActorRecords(MovieDataFiles *files, const std::vector<int32_t> &order) {
  DataBytes actors(files->actorData.data(), files->actorData.size(), kDataByteOrder);
  DataBytes movies(files->movieData.data(), files->movieData.size(), kDataByteOrder);
  int32_t numActors, numMovies;
  ASSERT_TRUE(actors.readInt32(0, &numActors) && movies.readInt32(0, &numMovies));
  std::vector<int32_t> starts(numActors);
  for (int32_t i = 0; i < numActors; i++) ASSERT_TRUE(actors.readInt32(4 + 4 * i, &starts[i]));
  std::vector<int32_t> physical(starts);
  std::sort(physical.begin(), physical.end());
  physical.push_back(static_cast<int32_t>(files->actorData.size()));
  Bytes reordered(files->actorData.begin(), files->actorData.begin() + physical[0]);
  std::map<int32_t, int32_t> moved;
  for (int32_t i : order) {
    moved[physical[i]] = static_cast<int32_t>(reordered.size());
    reordered.insert(reordered.end(), files->actorData.begin() + physical[i],
                     files->actorData.begin() + physical[i + 1]);
  }
  for (int32_t i = 0; i < numActors; i++) {
    encodeInteger(moved[starts[i]], 4, kDataByteOrder, &reordered[4 + 4 * i]);
  }
  for (int32_t m = 0; m < numMovies; m++) {
    int32_t record;
    std::string_view title;
    int16_t count;
    ASSERT_TRUE(movies.readInt32(4 + 4 * m, &record) && movies.readText(record, &title));
    RecordLayout layout = movieRecordLayout(title.size());
    ASSERT_TRUE(movies.readInt16(record + layout.countPosition, &count));
    for (int16_t i = 0; i < count; i++) {
      int32_t entry;
      int64_t at = record + layout.listPosition + 4 * i;
      ASSERT_TRUE(movies.readInt32(at, &entry));
      encodeInteger(moved[entry], 4, kDataByteOrder, &files->movieData[at]);
    }
  }
  files->actorData = reordered;
}

// `records`, told when `noted` what castdb's note tells castlist: that their
// lists agree, as the layouts here do whatever order the records lie in, and,
// for those laid out so, that the records lie in table order.
MovieRecords withAgreementNoted(const MovieRecords &records, bool noted) {
  MovieRecords copy = records;
  if (noted) {
    EXPECT_TRUE(MovieRecords(records).listsAgree());
    copy.noteListsAgree();
    if (recordsInTableOrder(records)) copy.noteRecordsInTableOrder();
  }
  return copy;
}

// Calls check(records, tally) with the tally of "Mo"'s co-stars in `credits`,
// written with the actor records laid out in `order` (reorderActorRecords) and,
// when `noted`, told that the lists agree.
template <typename Check>
void checkTallyOfMo(const MovieCredits &credits, const std::vector<int32_t> &order, bool noted,
                    Check check) {
  MovieDataFiles files;
  std::string problem;
  ASSERT_TRUE(layOutMovieData(credits, kDataByteOrder, &files, &problem)) << problem;
  reorderActorRecords(&files, order);
  TemporaryFolder temporary;
  writeMovieDataFiles(temporary.path(), files);
  MovieData data(temporary.path());
  const MovieRecords records = withAgreementNoted(data.records(), noted);
  check(records, tallyCostars(records, records.lookUpActor("Mo"), 10,
                              IdentitySchedule::scaledTo(records, false)));
}

TEST(CostarTallyTest, ShowsTheEndsOfALongListInNameOrderWhateverTheRecordLayout) {
  // Records in name order: Mo, P00, ..., P21 (places 0 to 22).
  std::vector<int32_t> inNameOrder, reversed, p00AfterP10;
  for (int32_t i = 0; i <= 22; i++) inNameOrder.push_back(i);
  reversed.assign(inNameOrder.rbegin(), inNameOrder.rend());
  p00AfterP10 = inNameOrder;
  p00AfterP10.erase(p00AfterP10.begin() + 1);
  p00AfterP10.insert(p00AfterP10.begin() + 11, 1);
  struct Layout {
    const char *name;
    std::vector<int32_t> order;
  } layouts[] = {
      {"records in name order", inNameOrder},
      {"records in reverse name order", reversed},
      // The ten lowest offsets then hold P01 to P10, in rising name order too.
      {"P00 laid out after P10", p00AfterP10},
  };
  for (const Layout &layout : layouts) {
    for (bool noted : {false, true}) {
      SCOPED_TRACE(std::string(layout.name) + (noted ? ", agreement noted" : ""));
      checkTallyOfMo(moAndTwentyTwoCostars(), layout.order, noted,
                     [](const MovieRecords &records, const CostarTally &tally) {
                       EXPECT_EQ(22u, tally.count);
                       const char *const kShown[] = {
                           "P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "P09",
                           "P12", "P13", "P14", "P15", "P16", "P17", "P18", "P19", "P20", "P21"};
                       ASSERT_EQ(20u, tally.shown.size());
                       for (size_t i = 0; i < tally.shown.size(); i++) {
                         EXPECT_EQ(kShown[i], records.actorName(tally.shown[i].actorOffset));
                         bool inBoth =
                             std::string(kShown[i]) == "P05" || std::string(kShown[i]) == "P20";
                         EXPECT_EQ(inBoth ? 2 : 1, tally.shown[i].sharedFilms) << kShown[i];
                       }
                       EXPECT_EQ("P12", records.actorName(tally.at(12).actorOffset));  // 13th of 22
                     });
    }
  }
}

// More cast entries than are sorted by comparisons: "Mo" made "Apex" with Q0000
// to Q2499, "Brink" with Q2000 to Q4499 and "Crest" with Q0000 and Q4000 to
// Q4999, 6,001 entries of 5,000 co-stars.
TEST(CostarTallyTest, ThousandsOfCastEntriesAreEachCountedOnce) {
  MovieCredits credits;
  std::string problem;
  auto q = [](int i) {
    std::string digits = std::to_string(i);
    return "Q" + std::string(4 - digits.size(), '0') + digits;
  };
  const struct {
    const char *title;
    int first, last;
  } films[] = {{"Apex", 0, 2499}, {"Brink", 2000, 4499}, {"Crest", 4000, 4999}};
  for (const auto &film : films) {
    ASSERT_TRUE(credits.addCredit("Mo", film.title, 2000, &problem)) << problem;
    for (int i = film.first; i <= film.last; i++) {
      ASSERT_TRUE(credits.addCredit(q(i), film.title, 2000, &problem)) << problem;
    }
  }
  ASSERT_TRUE(credits.addCredit(q(0), "Crest", 2000, &problem)) << problem;
  std::vector<int32_t> inNameOrder, reversed;  // Mo, then Q0000 to Q4999
  for (int32_t i = 0; i <= 5000; i++) inNameOrder.push_back(i);
  reversed.assign(inNameOrder.rbegin(), inNameOrder.rend());
  for (const std::vector<int32_t> *order : {&inNameOrder, &reversed}) {
    for (bool noted : {false, true}) {
      SCOPED_TRACE(
          std::string(order == &reversed ? "records in reverse name order" : "in name order") +
          (noted ? ", agreement noted" : ""));
      checkTallyOfMo(
          credits, *order, noted, [&q](const MovieRecords &records, const CostarTally &tally) {
            EXPECT_EQ(5000u, tally.count);
            ASSERT_EQ(20u, tally.shown.size());
            for (size_t i = 0; i < 10; i++) {
              EXPECT_EQ(q(static_cast<int>(i)), records.actorName(tally.at(i).actorOffset));
              EXPECT_EQ(i == 0 ? 2 : 1, tally.at(i).sharedFilms) << i;
              EXPECT_EQ(q(4990 + static_cast<int>(i)),
                        records.actorName(tally.at(4990 + i).actorOffset));
              EXPECT_EQ(1, tally.at(4990 + i).sharedFilms) << 4990 + i;
            }
          });
    }
  }
}

TEST(CostarTallyTest, AShortListIsWholeAndThePerformerIsNoCostar) {
  MovieCredits credits;
  std::string problem;
  ASSERT_TRUE(credits.addCredit("Zo", "Apex", 1999, &problem));
  ASSERT_TRUE(credits.addCredit("Mo", "Apex", 1999, &problem));
  ASSERT_TRUE(credits.addCredit("Al", "Apex", 1999, &problem));
  ASSERT_TRUE(credits.addCredit("Mo", "Solo", 2001, &problem));
  MovieDataFiles files;
  ASSERT_TRUE(layOutMovieData(credits, kDataByteOrder, &files, &problem));
  TemporaryFolder temporary;
  writeMovieDataFiles(temporary.path(), files);
  MovieData data(temporary.path());
  const MovieRecords &records = data.records();

  CostarTally tally = tallyCostars(records, records.lookUpActor("Mo"), 10,
                                   IdentitySchedule::scaledTo(records, false));

  ASSERT_EQ(2u, tally.count);
  ASSERT_EQ(2u, tally.shown.size());
  EXPECT_EQ("Al", records.actorName(tally.shown[0].actorOffset));
  EXPECT_EQ("Zo", records.actorName(tally.shown[1].actorOffset));
  EXPECT_EQ(2u, tallyCostars(records, records.lookUpActor("Al"), 10,
                             IdentitySchedule::scaledTo(records, false))
                    .count);
}

}  // namespace
