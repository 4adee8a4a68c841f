/*
 * Tests namesakeBaseLength's splitting of namesake numerals, and searchNames over data files that
 * writeMovieData puts in a temporary folder. The fixture folds each query with the same TextFolder
 * that the search uses, writes the credits and then searches the little-endian files. The tests
 * cover the ranking and namesake order, agreement with a plain sort of every match, the reading of
 * apostrophes and hyphens, and the errors given for missing, damaged and piped files.
 */
#include "movies/castdb/name-search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/testing/test-data-files.h"

namespace {

// Only an upper-case Roman numeral with a leading blank is split off: "Heat (1995)", "Up (ii)",
// "()" and "X ()" keep their whole length and get numeral 1.
TEST(NamesakeTest, SplitsOffTheNumeral) {
  const std::tuple<std::string, size_t, unsigned> cases[] = {
      {"Ada Quarry", 10, 1},
      {"Ada Quarry (II)", 10, 2},
      {"Ada Quarry (IV)", 10, 4},
      {"Ada Quarry (IX)", 10, 9},
      {"Ada Quarry (XIV)", 10, 14},
      {"Heat (1995)", 11, 1},
      {"Up (ii)", 7, 1},
      {"()", 2, 1},
      {"X ()", 4, 1},
  };
  for (const auto &[name, length, numeral] : cases) {
    unsigned found;
    EXPECT_EQ(length, namesakeBaseLength(name, &found)) << name;
    EXPECT_EQ(numeral, found) << name;
  }
}

class NameSearchTest : public testing::Test {
 protected:
  // On failure this records the error and still returns the query as far as it was built.
  NameQuery query(const std::vector<std::string> &words) {
    NameQuery query;
    EXPECT_TRUE(NameQuery::fromTypedWords(words, &folder_, &query, &err_)) << err_;
    return query;
  }

  // The plain form of what a name is matched as.
  std::string foldWhole(const std::string &text) {
    std::string folded;
    EXPECT_TRUE(folder_.foldWhole(text, &folded, &err_)) << err_;
    normalizePunctuation(&folded);
    return folded;
  }

  void write(const MovieCredits &credits) {
    ASSERT_TRUE(writeMovieData(credits, folder.path(), &err_)) << err_;
  }

  // Reads from the little-endian subfolder of the folder that write() filled, so write() must come
  // first.
  NameSearchResult search(const std::vector<std::string> &words, size_t limit) {
    NameSearchResult result;
    EXPECT_TRUE(searchNames(folder.path() + "/little-endian", ByteOrder::kLittleEndian,
                            query(words), &folder_, limit, &result, &err_))
        << err_;
    return result;
  }

  // `folder` is the temporary directory and `folder_` the TextFolder; the two names are easy to
  // confuse.
  TemporaryFolder folder;
  TextFolder folder_;
  std::string err_;
};

// Expected order for "evander quilford": the four exact names share the base "evander quilford"
// and sort by numeral 1 (the accented one), 2, 9 and 10. Then comes Quilford-Smith, which starts
// with the phrase, and then "Quilford Evander", which holds both words. "Bram Quilford" and
// "Evander Quil" each lack a word. The second credit of "Evander Quilford (II)" does not add to
// the total.
TEST_F(NameSearchTest, ExactThenStartingThenTheRestWithNamesakesTogether) {
  MovieCredits credits;
  for (const char *name : {"Quilford Evander", "Evander Quilford (II)", "Evander Quilford-Smith",
                           "\xc3\x89vander Quilford", "Evander Quilford (X)",
                           "Evander Quilford (IX)", "Bram Quilford", "Evander Quil"}) {
    ASSERT_TRUE(credits.addCredit(name, "Hidden Bellows", 1941, &err_)) << err_;
  }
  ASSERT_TRUE(credits.addCredit("Evander Quilford (II)", "Evander's Return", 2001, &err_));
  write(credits);

  NameSearchResult result = search({"evander", "QUILFORD"}, 20);
  EXPECT_EQ(6u, result.performers.total);
  EXPECT_EQ((std::vector<std::string>{"\xc3\x89vander Quilford", "Evander Quilford (II)",
                                      "Evander Quilford (IX)", "Evander Quilford (X)",
                                      "Evander Quilford-Smith", "Quilford Evander"}),
            result.performers.shown);
  EXPECT_EQ(0u, result.films.total);

  // With "evander" no name is exact, and seven start with it or hold it. Among those that start
  // with it, base "evander quil" sorts before "evander quilford", so limit 2 shows Evander Quil
  // and then numeral 1 of "evander quilford". The film matches because its apostrophe is dropped
  // ("evanders").
  result = search({"evander"}, 2);
  EXPECT_EQ(7u, result.performers.total);
  EXPECT_EQ((std::vector<std::string>{"Evander Quil", "\xc3\x89vander Quilford"}),
            result.performers.shown);
  EXPECT_EQ(1u, result.films.total);
  EXPECT_EQ(std::vector<std::string>{"Evander's Return (2001)"}, result.films.shown);

  result = search({"nobody"}, 20);
  EXPECT_EQ(0u, result.performers.total + result.films.total);
}

// The search against a plain one: fold each whole name, read its punctuation,
// rank it, sort every match, take the first ones.
TEST_F(NameSearchTest, AgreesWithSortingEveryMatch) {
  // Names of up to some 40 bytes, so that words fall across every place of the
  // eight-byte steps of the scan.
  const char *syllables[] = {"an",       "Bo",   "\xc3\xa9l", "\xc3\x98r", "ka", " ", "'",  "ss",
                             "\xc3\x9f", "Quil", "ford",      "ANKA",      "o",  "-", "O'", "-K"};
  // A fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto randomName = [&]() {
    std::string name;
    for (int n = 1 + random() % 10; n > 0; n--) name += syllables[random() % std::size(syllables)];
    // Wrapping the name in x keeps it from beginning or ending with a blank.
    if (name.front() == ' ' || name.back() == ' ') name = "x" + name + "x";
    // About one name in five gets a namesake numeral, so numeral order is exercised.
    if (random() % 5 == 0) name += " (" + std::string(random() % 2 ? "II" : "IV") + ")";
    return name;
  };
  MovieCredits credits;
  for (int i = 0; i < 400; i++) {
    ASSERT_TRUE(credits.addCredit(randomName(), randomName(), 1900 + random() % 100, &err_))
        << err_;
  }
  write(credits);

  // The words include hyphens, apostrophes and a word that is only a hyphen, so the reading of
  // punctuation in typed words is checked against the plain fold.
  for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{{"an"},
                                                                                     {"bo", "ss"},
                                                                                     {"EL"},
                                                                                     {"or ka"},
                                                                                     {"\xc3\x9f"},
                                                                                     {"quilford"},
                                                                                     {"o"},
                                                                                     {"da"},
                                                                                     {"oan"},
                                                                                     {"an-ka"},
                                                                                     {"o'bo"},
                                                                                     {"ka", "-"}}) {
    // Limit 0 checks that the total is counted while nothing is shown; 1000 is more than any count
    // here, so every match is shown.
    for (size_t limit : {0, 1, 5, 1000}) {
      NameQuery typed = query(words);
      // The tuple follows the listing order for performers: rank, folded base, numeral, then
      // stored name. Year is left out because a performer's year is 0.
      std::vector<std::tuple<NameRank, std::string, unsigned, std::string>> plain;  // the key
      for (const MovieCredits::Performer &performer : credits.performers()) {
        unsigned numeral;
        std::string base = performer.name.substr(0, namesakeBaseLength(performer.name, &numeral));
        NameRank rank = typed.rank(foldWhole(base), foldWhole(performer.name));
        if (rank != NameRank::kNone)
          plain.emplace_back(rank, foldWhole(base), numeral, performer.name);
      }
      // Tuples compare member by member, and NameRank compares in declared order, so exact matches
      // come first.
      std::sort(plain.begin(), plain.end());
      NameSearchResult result = search(words, limit);
      EXPECT_EQ(plain.size(), result.performers.total) << words[0];
      std::vector<std::string> expected;
      for (size_t i = 0; i < plain.size() && i < limit; i++)
        expected.push_back(std::get<3>(plain[i]));
      EXPECT_EQ(expected, result.performers.shown) << words[0] << " limit " << limit;
    }
  }
}

// Apostrophes are ignored and hyphens read as blanks, in the names and in the
// words typed, typographic apostrophes and hyphens included.
TEST_F(NameSearchTest, ReadsApostrophesAndHyphensAsPeopleTypeThem) {
  MovieCredits credits;
  for (const char *name : {"Sean O'Brien", "Jean-Luc Marsh", "Jean Luc", "Aoife O\xe2\x80\x99Neill",
                           "Liv Ober-Brien", "Mia Jeanluc", "Roisin D'Arcy-Brandt (II)"}) {
    ASSERT_TRUE(credits.addCredit(name, "Harbour Lights", 1962, &err_)) << err_;
  }
  write(credits);
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> shown;
  } cases[] = {
      {{"obrien"}, {"Sean O'Brien"}},
      {{"O'Brien"}, {"Sean O'Brien"}},
      {{"jean luc"}, {"Jean Luc", "Jean-Luc Marsh", "Mia Jeanluc"}},
      {{"jean-luc"}, {"Jean Luc", "Jean-Luc Marsh", "Mia Jeanluc"}},
      {{"oneill"}, {"Aoife O\xe2\x80\x99Neill"}},
      {{"aoife o'neill"}, {"Aoife O\xe2\x80\x99Neill"}},
      {{"ober brien"}, {"Liv Ober-Brien"}},
      {{"darcy", "brandt"}, {"Roisin D'Arcy-Brandt (II)"}},
      {{"roisin darcy brandt"}, {"Roisin D'Arcy-Brandt (II)"}},
  };
  for (const auto &c : cases) {
    NameSearchResult result = search(c.words, 20);
    EXPECT_EQ(c.shown, result.performers.shown) << c.words[0];
  }
}

// No files have been written yet, so actordata is missing; actordata is read before moviedata, so
// the error names it.
TEST_F(NameSearchTest, ReportsMissingAndDamagedFiles) {
  NameQuery a = query({"a"});
  NameSearchResult result;
  EXPECT_FALSE(
      searchNames(folder.path(), ByteOrder::kLittleEndian, a, &folder_, 20, &result, &err_));
  EXPECT_EQ(folder.path() + "/actordata: cannot be read", err_);

  // A four-byte file whose count, read little-endian, cannot fit in the file.
  writeBytes(folder.path() + "/actordata", {0xff, 0xff, 0, 0});
  EXPECT_FALSE(
      searchNames(folder.path(), ByteOrder::kLittleEndian, a, &folder_, 20, &result, &err_));
  EXPECT_NE(std::string::npos, err_.find("header count does not fit")) << err_;

  // A count of 1 followed by a value that the reader finds to lie past the file's eight bytes.
  writeBytes(folder.path() + "/actordata", {1, 0, 0, 0, 0x40, 0, 0, 0});
  EXPECT_FALSE(
      searchNames(folder.path(), ByteOrder::kLittleEndian, a, &folder_, 20, &result, &err_));
  EXPECT_NE(std::string::npos, err_.find("lies outside the file")) << err_;
}

// A named pipe in a file's place is refused at once: opening it must not wait
// for a writer that never comes.
TEST_F(NameSearchTest, RefusesANamedPipeWithoutWaiting) {
  // The files are written whole first, so actordata reads cleanly and only moviedata, replaced by
  // a pipe, fails. If opening the pipe blocked, this test would hang instead of failing.
  MovieCredits credits;
  ASSERT_TRUE(credits.addCredit("Ada Quarry", "Dawn", 1999, &err_));
  write(credits);
  const std::string data = folder.path() + "/little-endian";
  ASSERT_EQ(0, unlink((data + "/moviedata").c_str()));
  ASSERT_EQ(0, mkfifo((data + "/moviedata").c_str(), 0600));
  NameSearchResult result;
  EXPECT_FALSE(
      searchNames(data, ByteOrder::kLittleEndian, query({"ada"}), &folder_, 20, &result, &err_));
  EXPECT_EQ(data + "/moviedata: cannot be read", err_);
}

}  // namespace
