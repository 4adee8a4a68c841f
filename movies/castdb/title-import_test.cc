/*
 * Tests importTitles and knownChoices against the fixture files and against small files written
 * into temporary folders. Each import fills a fresh MovieCredits and ImportSummary. The result is
 * checked through sorted text lines from describePerformers and describeFilms, and through
 * expectCounts, which compares the summary's counters positionally. Other tests gzip the fixtures
 * with zlib and compare the two imports, check the problem text for files that cannot be used, and
 * check the progress lines, the notes on unreadable rows and the trimming of blanks. The last test
 * writes an import with writeMovieData and queries it through the imdb reader.
 */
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

// Whole renderings are compared as vectors, so a failing EXPECT_EQ prints every line on both
// sides, not just the first difference.
typedef std::vector<std::string> Lines;

const std::string kFixtures = IMPORT_FIXTURES;

// The braces fill ImportFiles in its field order: names, titles, principals.
ImportFiles fixtureFiles() {
  return {kFixtures + "/name.basics.tsv", kFixtures + "/title.basics.tsv",
          kFixtures + "/title.principals.tsv"};
}

// An ASSERT in this void helper only returns from the helper, so the calling test goes on with a
// missing or partial file. gzwrite returns an int byte count, which is why the size is cast before
// comparing.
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
    // performer.films holds indices into credits.films(). The first film follows a single blank
    // and later ones follow " | ", as in "Ada Quarry: Copper Tide 1988 | Paper Orchard 1999".
    for (size_t i = 0; i < performer.films.size(); i++) {
      const MovieCredits::Film &film = credits.films()[performer.films[i]];
      line += (i == 0 ? " " : " | ") + film.title + " " + std::to_string(film.year);
    }
    lines.push_back(line);
  }
  // Only whole lines are sorted. The films inside a line keep their stored order, so the
  // year-then-title order of each performer's films is still checked.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// "Film year: Performer | Performer", the cast in stored order.
Lines describeFilms(const MovieCredits &credits) {
  Lines lines;
  // film.cast holds indices into credits.performers(), kept in the stored cast order.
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

// The field order matches the argument order of expectCounts, so brace lists such as {4, 6, 9,
// ...} read as performers, films, credits, and so on.
struct Counts {
  uint64_t performers, films, credits, withoutYear, outsideYears, adult, withoutCredits,
      withoutName, repeated, overLimit, unreadable;
};

// trimmedTexts, limitNotes and unreadableRowNotes are left out here; the tests that need them
// compare them directly.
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
  // The default options take movie titles and actor and actress credits, and leave out adult
  // titles.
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
  // "Cato Rill | Ada Quarry" is in ordering order, not by name, which the sort of whole lines
  // leaves untouched. Juniper Road 1772 and Saffron Well 2027 show that both ends of the year
  // range are kept.
  EXPECT_EQ((Lines{
                "Copper Tide (II) 2003: Ada Quarry (II) | Bram Cole",
                "Copper Tide 1988: Ada Quarry",
                "Copper Tide 2003: Cato Rill | Ada Quarry",
                "Juniper Road 1772: Bram Cole",
                "Paper Orchard 1999: Bram Cole | Ada Quarry",
                "Saffron Well 2027: Ada Quarry",
            }),
            describeFilms(credits));
  // The 9 credits are the films summed over the performer lines: 1 + 4 + 3 + 1. The 4 unreadable
  // rows are the four rows noted in NotesTheFirstUnreadableRowsWithTheirLines.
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

  // Adding "self" brings in nm0000003 through Cinder Falls. Because namesakes are numbered by
  // nconst, nm0000003 becomes "Ada Quarry (II)" and nm0000004 moves to "(III)".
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
  // A limit of 1 cuts both each film's cast and each performer's film list to one entry.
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
  // The three film notes come before the two performer notes, matching the order the comment above
  // describes: casts are cut first, then performers' films.
  EXPECT_EQ((Lines{
                "tt0000001 Paper Orchard (1999): 2 cast members, the first 1 by ordering kept",
                "tt0000002 Copper Tide (2003): 2 cast members, the first 1 by ordering kept",
                "tt0000003 Copper Tide (2003): 2 cast members, the first 1 by ordering kept",
                "nm0000001 Ada Quarry: 2 films, the first 1 by year kept",
                "nm0000002 Bram Cole: 2 films, the first 1 by year kept",
            }),
            summary.limitNotes);
  // overLimit is 5: one cast member from each of three films plus one film from each of two
  // performers. Paper Orchard and Saffron Well are left with no cast, so films drops from 6 to 4
  // and withoutCredits rises from 2 to 4.
  expectCounts({4, 4, 4, 1, 2, 1, 4, 2, 1, 5, 4}, summary);
}

TEST(TitleImportTest, ReadsCompressedFilesAsPlainOnes) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  ImportFiles plain = fixtureFiles();
  ImportFiles compressed = {folder + "/names.gz", folder + "/titles.gz", folder + "/principals.gz"};
  // Each fixture is copied unchanged into a gzip file, so both imports see the same rows.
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
  // Equal renderings and credit counts show the compressed input yields the same data as the plain
  // files.
  EXPECT_EQ(describePerformers(fromPlain), describePerformers(fromCompressed));
  EXPECT_EQ(describeFilms(fromPlain), describeFilms(fromCompressed));
  EXPECT_EQ(plainSummary.credits, compressedSummary.credits);
}

TEST(TitleImportTest, ReportsFilesItCannotUse) {
  TemporaryFolder temporary;
  const std::string &folder = temporary.path();
  std::string empty = folder + "/empty.tsv";
  // Opening and closing an ofstream leaves a file of zero bytes.
  std::ofstream(empty).close();
  std::string cutShort = folder + "/cut-short.tsv.gz";
  std::string principals = readFile(fixtureFiles().principals);
  writeCompressed(cutShort, principals);
  // Keeping only the first half of the gzip file leaves a stream without its end, which the import
  // must report as cut short rather than treat as a shorter file.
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
    // Streaming c.problem labels a failure with the case it came from.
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
  // With 8, a line is written at each multiple of 8 rows and a total at the end of each file.
  options.progressEvery = 8;
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), options, &credits, &summary, &problem));
  // Closing the stream first flushes its buffer, so readFile sees every line written.
  fclose(options.progress);
  ImportFiles files = fixtureFiles();
  // The file order shows titles are read first, then principals, then names. The header is not
  // counted: titles has 16 rows, and a total that falls on a multiple of 8 still gets both its "16
  // rows read" line and its "in all" line.
  EXPECT_EQ(files.titles + ": 8 rows read\n" + files.titles + ": 16 rows read\n" + files.titles +
                ": 16 rows read in all\n" + files.principals + ": 8 rows read\n" +
                files.principals + ": 16 rows read\n" + files.principals +
                ": 20 rows read in all\n" + files.names + ": 8 rows read\n" + files.names +
                ": 9 rows read in all\n",
            readFile(progressFile));
}

TEST(TitleImportTest, NotesTheFirstUnreadableRowsWithTheirLines) {
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ImportFiles files = fixtureFiles();
  ASSERT_TRUE(importTitles(files, ImportOptions(), &credits, &summary, &problem)) << problem;
  EXPECT_EQ((Lines{files.titles + ":16: the tconst \"tt00x0015\" is not \"tt\" and a number",
                   files.titles + ":17: the row has fewer than 6 fields",
                   files.principals + ":5: the ordering \"x\" is not a number",
                   files.names + ":10: the nconst \"nmXYZ\" is not \"nm\" and a number"}),
            summary.unreadableRowNotes);

  // Twelve bad rows of every kind, in a file of its own: the first ten are noted
  // in file order, then the second rows of one title, found once all are read.
  TemporaryFolder temporary;
  // Only the titles file is replaced. The principals and names fixtures still add one unreadable
  // row each, which the total below counts.
  files.titles = temporary.path() + "/titles.tsv";
  std::ofstream(files.titles)
      << "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\n"
         "tt0000020\tmovie\tKept\tKept\t0\t2000\n"
         "tt0000020\tmovie\tAgain\tAgain\t0\t2001\n"  // line 3, a second row
         "tt0000021\tmovie\t\\N\tx\t0\t2000\n"
         "tt0000022\tmovie\t   \tx\t0\t2000\n"
         "tt0000023\tmovie\tYear\tx\t0\t20x0\n"
         "ttx\tmovie\tId\tId\t0\t2000\n"
         "tt0000024\tmovie\n"
         "tt0000025\tshort\tNot chosen, not checked\tx\t0\tyear\n"
         "tt0000026\tmovie\t\tx\t0\t2000\n"
         "tt0000027\tmovie\tYear\tx\t0\t-5\n"
         "tt0000028\tmovie\tYear\tx\t0\t\n"
         "tt0000029\tmovie\tYear\tx\t0\t99999999999\n"
         "tt0000030\tmovie\n"
         "tt0000020\tmovie\tThird\tThird\t0\t2002\n";  // line 15, a second row too
  // Both are reset because importTitles expects empty credits and would otherwise add to the
  // earlier import.
  summary = ImportSummary();
  credits = MovieCredits();
  ASSERT_TRUE(importTitles(files, ImportOptions(), &credits, &summary, &problem)) << problem;
  EXPECT_EQ((Lines{
                files.titles + ":4: the primaryTitle is missing",
                files.titles + ":5: the primaryTitle is missing",
                files.titles + ":6: the startYear \"20x0\" is not a number",
                files.titles + ":7: the tconst \"ttx\" is not \"tt\" and a number",
                files.titles + ":8: the row has fewer than 6 fields",
                files.titles + ":10: the primaryTitle is missing",
                files.titles + ":11: the startYear \"-5\" is not a number",
                files.titles + ":12: the startYear \"\" is not a number",
                files.titles + ":13: the startYear \"99999999999\" is not a number",
                files.titles + ":14: the row has fewer than 6 fields",
            }),
            summary.unreadableRowNotes);
  // Beyond the ten: the two second rows, and the rows of the other two files.
  EXPECT_EQ(14u, summary.unreadableRows);
}

TEST(TitleImportTest, WritesNamesAndTitlesWithoutOuterBlanks) {
  TemporaryFolder temporary;
  ImportFiles files{temporary.path() + "/names.tsv", temporary.path() + "/titles.tsv",
                    temporary.path() + "/principals.tsv"};
  // nm0000001 has a trailing blank and nm0000002 the same name with a leading one. Once trimmed
  // they are namesakes, so nm0000002 is numbered "(II)". nm0000003 is blanks only, so it has no
  // name.
  std::ofstream(files.names) << "nconst\tprimaryName\n"
                                "nm0000001\tK\xc3\xa1ri Eriksd\xc3\xb3ttir \n"
                                "nm0000002\t K\xc3\xa1ri Eriksd\xc3\xb3ttir\n"
                                "nm0000003\t  \n"
                                "nm0000004\tNed  Vale\n"
                                "nm0000005\t Unused \n";
  // tt0000001's trailing blank makes it share a title and year with tt0000002, so tt0000002
  // becomes "Copper Tide (II)".
  std::ofstream(files.titles)
      << "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\n"
         "tt0000001\tmovie\tCopper Tide \tx\t0\t2003\n"
         "tt0000002\tmovie\tCopper Tide\tx\t0\t2003\n"
         "tt0000003\tmovie\t Without Cast\tx\t0\t2003\n";
  std::ofstream(files.principals) << "tconst\tordering\tnconst\tcategory\n"
                                     "tt0000001\t1\tnm0000002\tactor\n"
                                     "tt0000001\t2\tnm0000003\tactor\n"
                                     "tt0000002\t1\tnm0000001\tactress\n"
                                     "tt0000002\t2\tnm0000004\tactor\n";
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(files, ImportOptions(), &credits, &summary, &problem)) << problem;
  // Blanks inside a name stay; a name of blanks alone is no name; nm0000005 and
  // tt0000003 are not written, so their blanks are not counted.
  EXPECT_EQ((Lines{
                "Copper Tide (II) 2003: K\xc3\xa1ri Eriksd\xc3\xb3ttir | Ned  Vale",
                "Copper Tide 2003: K\xc3\xa1ri Eriksd\xc3\xb3ttir (II)",
            }),
            describeFilms(credits));
  // The three trimmed texts are nm0000001, nm0000002 and tt0000001. nm0000003 is no name at all,
  // so its blanks are not counted as a trim, and the double blank inside "Ned  Vale" stays.
  EXPECT_EQ(3u, summary.trimmedTexts);
  // The one credit without a name is nm0000003's in tt0000001.
  EXPECT_EQ(1u, summary.creditsWithoutName);
  EXPECT_EQ(0u, summary.unreadableRows);
}

TEST(TitleImportTest, KnowsTheDatasetsTypesAndCategories) {
  const struct {
    std::vector<std::string> types, categories;
    const char *unknown;  // in the problem, or null when all are known
  } cases[] = {
      {{"movie"}, {"actor", "actress"}, nullptr},
      {{"movie", "tvMovie", "tvSeries", "videoGame", "tvPilot"},
       {"self", "archive_footage", "casting_director"},
       nullptr},
      {{"movies"}, {"actor"}, "\"movies\" is not a title type"},
      {{"movie", "tvseries"}, {"actor"}, "\"tvseries\" is not a title type"},
      {{"movie"}, {"actors"}, "\"actors\" is not a credit category"},
      {{"movie"}, {"actor", "Actress"}, "\"Actress\" is not a credit category"},
  };
  for (const auto &c : cases) {
    ImportOptions options;
    options.titleTypes = c.types;
    options.categories = c.categories;
    std::string problem;
    // knownChoices must succeed exactly when the case expects no unknown choice. Cases differing
    // only by case, such as "tvseries" and "Actress", must fail.
    EXPECT_EQ(c.unknown == nullptr, knownChoices(options, &problem)) << problem;
    if (c.unknown != nullptr) {
      // A position of 0 means the problem starts with the quoted first unknown choice.
      EXPECT_EQ(0u, problem.find(c.unknown)) << problem;
    }
  }
  ImportOptions options;
  options.categories = {"actress", "x"};
  std::string problem;
  ASSERT_FALSE(knownChoices(options, &problem));
  // Only the first unknown choice is named, and the message goes on to list every category the
  // dataset uses.
  EXPECT_EQ(
      "\"x\" is not a credit category of the dataset; those it uses are actor, actress, self, "
      "director, writer, producer, composer, cinematographer, editor, production_designer, "
      "archive_footage, archive_sound, casting_director",
      problem);
}

// The files written from an import answer the reader's lookups.
TEST(TitleImportTest, WrittenDataAnswersLookups) {
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  ASSERT_TRUE(importTitles(fixtureFiles(), ImportOptions(), &credits, &summary, &problem));
  TemporaryFolder temporary;
  const std::string &root = temporary.path();
  // writeMovieData writes under root, and the reader below opens the byte-order subfolder for
  // kDataByteOrder inside it.
  ASSERT_TRUE(writeMovieData(credits, root, &problem)) << problem;

  imdb db(root + "/" + byteOrderFolder(kDataByteOrder));
  ASSERT_TRUE(db.good());
  std::vector<film> films;
  // The films come back in the stored year-then-title order, as in the import's performer lines.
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
  // Under the default options only two Ada Quarry namesakes exist, so a lookup for "(III)" fails.
  // A film that was never imported fails the same way.
  EXPECT_FALSE(db.getCredits("Ada Quarry (III)", films));
  EXPECT_FALSE(db.getCast(film{"Hollow Signal", "1900"}, cast));
}

}  // namespace
