#include "movies/castdb/name-index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <random>

#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/castdb/name-search.h"
#include "movies/testing/test-data-files.h"

namespace {

class NameIndexTest : public testing::Test {
 protected:
  std::string dataFolder(ByteOrder order) { return root_->path() + "/" + byteOrderFolder(order); }
  std::string indexPath(ByteOrder order) { return dataFolder(order) + "/" + kNameIndexName; }

  // Writes `credits` with their index into a fresh root.
  void writeWithIndex(const MovieCredits &credits) {
    root_ = std::make_unique<TemporaryFolder>();
    ASSERT_TRUE(writeMovieData(credits, root_->path(), &err_)) << err_;
    ASSERT_TRUE(writeNameIndexes(root_->path(), &err_)) << err_;
  }

  bool indexTaken(ByteOrder order) {
    MovieData data(dataFolder(order), order);
    NameIndex index;
    return index.open(dataFolder(order), data);
  }

  // Whether the index both is taken and answers `words` itself.
  bool indexAnswers(ByteOrder order, const std::vector<std::string> &words) {
    MovieData data(dataFolder(order), order);
    NameIndex index;
    NameIndex::Matches matches;
    NameQuery query;
    EXPECT_TRUE(NameQuery::fromTypedWords(words, &folder_, &query, &err_)) << err_;
    return index.open(dataFolder(order), data) && index.namesHolding(query.words(), &matches) &&
           matches.exact;
  }

  // What find prints of `words`, as one text; "" for a query without words.
  std::string found(ByteOrder order, const std::vector<std::string> &words, size_t limit) {
    NameQuery query;
    NameSearchResult result;
    EXPECT_TRUE(NameQuery::fromTypedWords(words, &folder_, &query, &err_)) << err_;
    if (query.empty()) return "";
    EXPECT_TRUE(searchNames(dataFolder(order), order, query, &folder_, limit, &result, &err_))
        << err_;
    std::string text;
    for (const FoundNames *kind : {&result.performers, &result.films}) {
      text += std::to_string(kind->total) + ":";
      for (const std::string &name : kind->shown) text += " [" + name + "]";
      text += "\n";
    }
    return text;
  }

  std::unique_ptr<TemporaryFolder> root_;
  TextFolder folder_;
  std::string err_;
};

size_t environmentNumber(const char *name, size_t fallback) {
  const char *value = getenv(name);
  return value != nullptr ? strtoul(value, nullptr, 10) : fallback;
}

// Names of invented syllables with accents, apostrophes, hyphens, letter case
// and namesake numerals; queries of pieces of them, across word boundaries, and
// of random letters. The plain scan, with the index moved away, is the judge.
// NAME_INDEX_SEEDS (default 30) databases; for thousands, run for example
//   NAME_INDEX_SEEDS=2000 build/test-linux/tests/castdb_test --gtest_filter='NameIndex*'
TEST_F(NameIndexTest, FindsWhatReadingEveryNameFinds) {
  const char *syllables[] = {"an",       "Bo",   "\xc3\xa9l", "\xc3\x98r", "ka", " ", "'",  "ss",
                             "\xc3\x9f", "Quil", "ford",      "ANKA",      "o",  "-", "O'", "-K",
                             "mer",      "vy",   "Tes",       "lin",       "dr", ".", "Z"};
  const char *letters = "abdeklnoqrsyz'-. \xc3\xa9";
  size_t seeds = environmentNumber("NAME_INDEX_SEEDS", 30);
  size_t answeredByIndex = 0;
  for (size_t seed = 1; seed <= seeds && !HasFailure(); seed++) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    auto randomName = [&]() {
      std::string name;
      for (int n = 1 + random() % 8; n > 0; n--) name += syllables[random() % std::size(syllables)];
      if (name.front() == ' ' || name.back() == ' ') name = "x" + name + "x";
      if (random() % 6 == 0) name += random() % 2 ? " (II)" : " (IV)";
      return name;
    };
    MovieCredits credits;
    std::vector<std::string> names;
    for (int i = 0, n = 20 + random() % 300; i < n; i++) {
      names.push_back(randomName());
      std::string title = random() % 4 == 0 ? names.back() : randomName();
      ASSERT_TRUE(credits.addCredit(names.back(), title, 1900 + random() % 100, &err_)) << err_;
    }
    writeWithIndex(credits);

    struct Query {
      std::vector<std::string> words;
      size_t limit;
    };
    std::vector<Query> queries;
    for (int i = 0; i < 40; i++) {
      const std::string &name = names[random() % names.size()];
      std::string piece = name.substr(random() % name.size(), 1 + random() % 6);
      std::string other(1 + random() % 3, ' ');
      for (char &c : other) c = letters[random() % strlen(letters)];
      size_t limit = random() % 8;
      queries.push_back({{piece}, limit});
      queries.push_back({{piece, other}, limit});
      queries.push_back({{other}, limit});
    }
    for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
      ASSERT_TRUE(indexTaken(order));
      std::vector<std::string> withIndex;
      for (const Query &query : queries) {
        withIndex.push_back(found(order, query.words, query.limit));
        if (indexAnswers(order, query.words)) answeredByIndex++;
      }
      std::string aside = indexPath(order) + ".aside";
      ASSERT_EQ(0, rename(indexPath(order).c_str(), aside.c_str()));
      for (size_t i = 0; i < queries.size(); i++) {
        EXPECT_EQ(found(order, queries[i].words, queries[i].limit), withIndex[i])
            << "seed " << seed << ", query \"" << queries[i].words[0] << "\"";
      }
      ASSERT_EQ(0, rename(aside.c_str(), indexPath(order).c_str()));
    }
  }
  // Most queries are answered by the index, not by its falling back on reading
  // every name.
  EXPECT_GT(answeredByIndex, seeds * 120);
}

// Any change to a data file voids the index, as it voids the note that the
// lists agree, and so does an index that is not whole or not the folder's own;
// find then reads every name and answers as before.
TEST_F(NameIndexTest, AChangedFileOrIndexVoidsTheIndex) {
  const ByteOrder order = ByteOrder::kLittleEndian;
  auto rewrite = [](const std::string &path, const std::string &bytes) {
    FILE *out = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
  };
  const struct {
    const char *change;
    std::function<void()> make;
  } cases[] = {
      {"actordata written again as it was",
       [&] {
         std::string path = dataFolder(order) + "/actordata";
         rewrite(path, readFile(path));
       }},
      {"moviedata replaced by a copy",
       [&] {
         std::string path = dataFolder(order) + "/moviedata";
         rewrite(path + ".copy", readFile(path));
         ASSERT_EQ(0, rename((path + ".copy").c_str(), path.c_str()));
       }},
      {"actordata given other times",
       [&] {
         std::string path = dataFolder(order) + "/actordata";
         const struct timespec times[2] = {{1000, 0}, {1000, 0}};
         ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
       }},
      {"the index cut short",
       [&] {
         std::string bytes = readFile(indexPath(order));
         ASSERT_EQ(0, truncate(indexPath(order).c_str(), bytes.size() / 2));
       }},
      {"the other byte order's index",
       [&] { rewrite(indexPath(order), readFile(indexPath(ByteOrder::kBigEndian))); }},
  };
  MovieCredits credits;
  for (const char *name : {"Evander Quilford", "Hesper Larford", "Sabeth Pencombe"}) {
    ASSERT_TRUE(credits.addCredit(name, "Hidden Bellows", 1941, &err_)) << err_;
  }
  // Enough other names that the index, not reading them all, answers "ford".
  for (char letter = 'a'; letter < 'm'; letter++) {
    ASSERT_TRUE(credits.addPerformer(std::string("Orla Vint") + letter, &err_)) << err_;
  }
  for (const auto &c : cases) {
    writeWithIndex(credits);
    ASSERT_TRUE(indexAnswers(order, {"ford"})) << c.change;
    std::string before = found(order, {"ford"}, 20);
    EXPECT_EQ("2: [Evander Quilford] [Hesper Larford]\n0:\n", before);
    c.make();
    EXPECT_FALSE(indexTaken(order)) << c.change;
    EXPECT_EQ(before, found(order, {"ford"}, 20)) << c.change;
  }
}

// An index that cannot be written leaves the data as it is and says where.
TEST_F(NameIndexTest, AnIndexThatCannotBeWrittenIsReported) {
  MovieCredits credits;
  ASSERT_TRUE(credits.addCredit("Evander Quilford", "Hidden Bellows", 1941, &err_)) << err_;
  writeWithIndex(credits);
  std::string blocked = indexPath(ByteOrder::kBigEndian) + ".new";
  ASSERT_EQ(0, mkdir(blocked.c_str(), 0755));
  ASSERT_EQ(0, mkdir((blocked + "/inside").c_str(), 0755));
  EXPECT_FALSE(writeNameIndexes(root_->path(), &err_));
  EXPECT_NE(std::string::npos, err_.find(blocked)) << err_;
  EXPECT_EQ("1: [Evander Quilford]\n0:\n", found(ByteOrder::kBigEndian, {"quil"}, 20));
}

}  // namespace
