#include "movies/castdb/title-import.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "movies/castdb/movie-data-writer.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/testing/test-data-files.h"

namespace {

typedef std::vector<std::string> Lines;

const std::string kFixtures = IMPORT_FIXTURES;

ImportFiles fixtureFiles() {
  return {kFixtures + "/name.basics.tsv", kFixtures + "/title.basics.tsv",
          kFixtures + "/title.principals.tsv"};
}

void writeCompressed(const std::string &path, const std::string &text) {
  gzFile out = gzopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  ASSERT_EQ(static_cast<int>(text.size()), gzwrite(out, text.data(), text.size()));
  ASSERT_EQ(Z_OK, gzclose(out));
}

// "Performer: Film year | Film year" a line per performer with the films in
// stored order, sorted so that the insertion order does not matter.
Lines describePerformers(const MovieCredits &credits) {
  Lines lines;
  for (const MovieCredits::Performer &performer : credits.performers()) {
    std::string line = performer.name + ":";
    for (size_t i = 0; i < performer.films.size(); i++) {
      const MovieCredits::Film &film = credits.films()[performer.films[i]];
      line += (i == 0 ? " " : " | ") + film.title + " " + std::to_string(film.year);
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// "Film year: Performer | Performer", the cast in stored order.
Lines describeFilms(const MovieCredits &credits) {
  Lines lines;
  for (const MovieCredits::Film &film : credits.films()) {
    std::string line = film.title + " " + std::to_string(film.year) + ":";
    for (size_t i = 0; i < film.cast.size(); i++) {
      line += (i == 0 ? " " : " | ") + credits.performers()[film.cast[i]].name;
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Counts {
  uint64_t performers, films, credits, withoutYear, outsideYears, adult, withoutCredits,
      withoutName, repeated, overLimit, unreadable;
};

void expectCounts(const Counts &expected, const ImportSummary &summary) {
  EXPECT_EQ(expected.performers, summary.performers);
  EXPECT_EQ(expected.films, summary.films);
  EXPECT_EQ(expected.credits, summary.credits);
  EXPECT_EQ(expected.withoutYear, summary.titlesWithoutYear);
  EXPECT_EQ(expected.outsideYears, summary.titlesOutsideYears);
  EXPECT_EQ(expected.adult, summary.adultTitles);
  EXPECT_EQ(expected.withoutCredits, summary.titlesWithoutCredits);
  EXPECT_EQ(expected.withoutName, summary.creditsWithoutName);
  EXPECT_EQ(expected.repeated, summary.repeatedCredits);
  EXPECT_EQ(expected.overLimit, summary.creditsOverLimit);
  EXPECT_EQ(expected.unreadable, summary.unreadableRows);
}

TEST(TitleImportTest, DefaultsTakeActorsAndActressesOfMoviesWithStorableYears) {
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), ImportOptions(), &credits, &summary, &problem))
      << problem;

  // nm0000003 has only a "self" credit, so nm0000004 is the second Ada Quarry;
  // Copper Tide of 2003 is shared by tt0000002 and tt0000003 but not with 1988.
  EXPECT_EQ((Lines{
                "Ada Quarry (II): Copper Tide (II) 2003",
                "Ada Quarry: Copper Tide 1988 | Paper Orchard 1999 | Copper Tide 2003 | "
                "Saffron Well 2027",
                "Bram Cole: Juniper Road 1772 | Paper Orchard 1999 | Copper Tide (II) 2003",
                "Cato Rill: Copper Tide 2003",
            }),
            describePerformers(credits));
  EXPECT_EQ((Lines{
                "Copper Tide (II) 2003: Ada Quarry (II) | Bram Cole",
                "Copper Tide 1988: Ada Quarry",
                "Copper Tide 2003: Cato Rill | Ada Quarry",
                "Juniper Road 1772: Bram Cole",
                "Paper Orchard 1999: Bram Cole | Ada Quarry",
                "Saffron Well 2027: Ada Quarry",
            }),
            describeFilms(credits));
  expectCounts({4, 6, 9, 1, 2, 1, 2, 2, 1, 0, 4}, summary);
}

TEST(TitleImportTest, OptionsChooseTypesCategoriesAndAdultTitles) {
  ImportOptions options;
  options.titleTypes = {"movie", "tvMovie"};
  options.categories = {"actor", "actress", "self"};
  options.includeAdult = true;
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), options, &credits, &summary, &problem)) << problem;

  EXPECT_EQ((Lines{
                "Ada Quarry (II): Cinder Falls 2015",
                "Ada Quarry (III): Copper Tide (II) 2003",
                "Ada Quarry: Copper Tide 1988 | Paper Orchard 1999 | Copper Tide 2003 | "
                "Saffron Well 2027",
                "Bram Cole: Juniper Road 1772 | Paper Orchard 1999 | Marble Night 2001 | "
                "Copper Tide (II) 2003 | Velvet Ember 2010",
                "Cato Rill: Copper Tide 2003",
                "Dina Fell: Cinder Falls 2015",
            }),
            describePerformers(credits));
  EXPECT_EQ((Lines{
                "Cinder Falls 2015: Ada Quarry (II) | Dina Fell",
                "Copper Tide (II) 2003: Ada Quarry (III) | Bram Cole",
                "Copper Tide 1988: Ada Quarry",
                "Copper Tide 2003: Cato Rill | Ada Quarry",
                "Juniper Road 1772: Bram Cole",
                "Marble Night 2001: Bram Cole",
                "Paper Orchard 1999: Bram Cole | Ada Quarry",
                "Saffron Well 2027: Ada Quarry",
                "Velvet Ember 2010: Bram Cole",
            }),
            describeFilms(credits));
  // The "self" row of Bram Cole in tt0000003 repeats his "actor" credit there.
  expectCounts({6, 9, 13, 1, 2, 0, 1, 2, 2, 0, 4}, summary);
}

TEST(TitleImportTest, CutsListsOverTheLimitAndCountsTheSurplus) {
  ImportOptions options;
  options.longestList = 1;
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), options, &credits, &summary, &problem)) << problem;

  // Casts keep their first by ordering; then Ada Quarry keeps 1988 over 2027 and
  // Bram Cole 1772 over 1999, which leaves Paper Orchard and Saffron Well empty.
  EXPECT_EQ((Lines{
                "Ada Quarry (II): Copper Tide (II) 2003",
                "Ada Quarry: Copper Tide 1988",
                "Bram Cole: Juniper Road 1772",
                "Cato Rill: Copper Tide 2003",
            }),
            describePerformers(credits));
  EXPECT_EQ((Lines{
                "tt0000001 Paper Orchard (1999): 2 cast members, the first 1 by ordering kept",
                "tt0000002 Copper Tide (2003): 2 cast members, the first 1 by ordering kept",
                "tt0000003 Copper Tide (2003): 2 cast members, the first 1 by ordering kept",
                "nm0000001 Ada Quarry: 2 films, the first 1 by year kept",
                "nm0000002 Bram Cole: 2 films, the first 1 by year kept",
            }),
            summary.limitNotes);
  expectCounts({4, 4, 4, 1, 2, 1, 4, 2, 1, 5, 4}, summary);
}

TEST(TitleImportTest, ReadsCompressedFilesAsPlainOnes) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  ImportFiles plain = fixtureFiles();
  ImportFiles compressed = {folder + "/names.gz", folder + "/titles.gz", folder + "/principals.gz"};
  writeCompressed(compressed.names, readFile(plain.names));
  writeCompressed(compressed.titles, readFile(plain.titles));
  writeCompressed(compressed.principals, readFile(plain.principals));

  MovieCredits fromPlain, fromCompressed;
  ImportSummary plainSummary, compressedSummary;
  std::string problem;
  ASSERT_TRUE(importTitles(plain, ImportOptions(), &fromPlain, &plainSummary, &problem));
  ASSERT_TRUE(
      importTitles(compressed, ImportOptions(), &fromCompressed, &compressedSummary, &problem))
      << problem;
  EXPECT_EQ(describePerformers(fromPlain), describePerformers(fromCompressed));
  EXPECT_EQ(describeFilms(fromPlain), describeFilms(fromCompressed));
  EXPECT_EQ(plainSummary.credits, compressedSummary.credits);
}

TEST(TitleImportTest, ReportsFilesItCannotUse) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  std::string empty = folder + "/empty.tsv";
  std::ofstream(empty).close();
  std::string cutShort = folder + "/cut-short.tsv.gz";
  std::string principals = readFile(fixtureFiles().principals);
  writeCompressed(cutShort, principals);
  ASSERT_EQ(0, truncate(cutShort.c_str(), readFile(cutShort).size() / 2));
  ImportFiles fixture = fixtureFiles();
  struct Case {
    ImportFiles files;
    std::string problem;
  } cases[] = {
      {{fixture.names, folder + "/missing.tsv", fixture.principals},
       folder + "/missing.tsv: cannot be read: No such file or directory"},
      {{fixture.names, fixture.names, fixture.principals},
       fixture.names +
           ": the header does not start with the columns tconst, titleType, primaryTitle, "
           "originalTitle, isAdult, startYear"},
      {{fixture.titles, fixture.titles, fixture.principals},
       fixture.titles + ": the header does not start with the columns nconst, primaryName"},
      {{fixture.names, fixture.titles, empty}, empty + ": the file is empty"},
      {{fixture.names, fixture.titles, cutShort}, cutShort + ": the compressed file is cut short"},
      {{fixture.names, fixture.titles, folder}, folder + ": cannot be read: Is a directory"},
  };
  for (const Case &c : cases) {
    MovieCredits credits;
    ImportSummary summary;
    std::string problem;
    EXPECT_FALSE(importTitles(c.files, ImportOptions(), &credits, &summary, &problem)) << c.problem;
    EXPECT_EQ(c.problem, problem);
  }
}

TEST(TitleImportTest, ReportsRowsReadPerFile) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  std::string progressFile = folder + "/progress";
  ImportOptions options;
  options.progress = fopen(progressFile.c_str(), "w");
  ASSERT_NE(nullptr, options.progress);
  options.progressEvery = 8;
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), options, &credits, &summary, &problem));
  fclose(options.progress);
  ImportFiles files = fixtureFiles();
  EXPECT_EQ(files.titles + ": 8 rows read\n" + files.titles + ": 16 rows read\n" + files.titles +
                ": 16 rows read in all\n" + files.principals + ": 8 rows read\n" +
                files.principals + ": 16 rows read\n" + files.principals +
                ": 20 rows read in all\n" + files.names + ": 8 rows read\n" + files.names +
                ": 9 rows read in all\n",
            readFile(progressFile));
}

// The files written from an import answer the reader's lookups.
TEST(TitleImportTest, WrittenDataAnswersLookups) {
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), ImportOptions(), &credits, &summary, &problem));
  TemporaryFolder temporary;
  const std::string &root = temporary.path();
  ASSERT_TRUE(writeMovieData(credits, root, &problem)) << problem;

  imdb db(root + "/" + byteOrderFolder(kDataByteOrder));
  ASSERT_TRUE(db.good());
  std::vector<film> films;
  ASSERT_TRUE(db.getCredits("Ada Quarry", films));
  EXPECT_EQ((std::vector<film>{{"Copper Tide", "1988"},
                               {"Paper Orchard", "1999"},
                               {"Copper Tide", "2003"},
                               {"Saffron Well", "2027"}}),
            films);
  ASSERT_TRUE(db.getCredits("Bram Cole", films));
  EXPECT_EQ((film{"Juniper Road", "1772"}), films.front());
  std::vector<std::string> cast;
  ASSERT_TRUE(db.getCast(film{"Copper Tide (II)", "2003"}, cast));
  EXPECT_EQ((std::vector<std::string>{"Ada Quarry (II)", "Bram Cole"}), cast);
  EXPECT_FALSE(db.getCredits("Ada Quarry (III)", films));
  EXPECT_FALSE(db.getCast(film{"Hollow Signal", "1900"}, cast));
}

}  // namespace
