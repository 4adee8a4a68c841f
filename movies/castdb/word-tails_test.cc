#include "movies/castdb/word-tails.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

namespace {

// Words back to back, each ending in a NUL, and where each starts.
struct Blob {
  std::string bytes;
  std::vector<uint32_t> wordStarts;

  void add(const std::string &word) {
    wordStarts.push_back(static_cast<uint32_t>(bytes.size()));
    bytes += word;
    bytes += '\0';
  }
  std::vector<uint32_t> starts() const {
    std::vector<uint32_t> all = wordStarts;
    all.push_back(static_cast<uint32_t>(bytes.size()));
    return all;
  }
};

// Every tail, sorted by comparing the texts whole: the literal meaning.
std::vector<uint32_t> plainSortedTails(const Blob &blob) {
  std::vector<uint32_t> tails;
  for (uint32_t p = 0; p < blob.bytes.size(); p++) {
    if (blob.bytes[p] != '\0') tails.push_back(p);
  }
  const char *text = blob.bytes.data();
  std::sort(tails.begin(), tails.end(), [text](uint32_t a, uint32_t b) {
    int order = strcmp(text + a, text + b);
    return order != 0 ? order < 0 : a < b;
  });
  return tails;
}

TEST(WordTailsTest, OrdersTailsByTextThenPosition) {
  Blob blob;
  for (const char *word : {"anna", "hanna", "na", "\xc3\xa9n", "a"}) blob.add(word);
  // Positions: anna 0-3, hanna 5-9, na 11-12, é n 14-16, a 18. Equal tails go
  // by position, a tail before a longer one it begins, bytes above 0x7f last.
  std::vector<uint32_t> expected = {3, 9, 12, 18, 0, 6, 5, 16, 2, 8, 11, 1, 7, 15, 14};
  EXPECT_EQ(expected, sortedWordTails(blob.bytes, blob.starts()));
  EXPECT_TRUE(sortedWordTails("", {0}).empty());
}

// Seeded blobs of few letters, long runs and repeats, where tails share long
// beginnings, checked against the plain sort. WORD_TAILS_SEEDS sets how many.
TEST(WordTailsTest, AgreesWithThePlainSortOnRandomWords) {
  const char *seedsText = getenv("WORD_TAILS_SEEDS");
  unsigned seeds = seedsText != nullptr ? static_cast<unsigned>(atoi(seedsText)) : 300;
  for (unsigned seed = 1; seed <= seeds; seed++) {
    std::mt19937 random(seed);
    auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    const std::string alphabets[] = {"a", "ab", "abc", "az\x80\xff", "\x01\x7f\x80"};
    const std::string &letters = alphabets[below(5)];
    Blob blob;
    for (unsigned words = below(40); words > 0; words--) {
      std::string word;
      unsigned length = 1 + (below(10) == 0 ? below(400) : below(12));
      if (below(4) == 0) {
        // A period repeated: the worst case of a comparison sort.
        std::string period;
        for (unsigned i = 1 + below(3); i > 0; i--) period += letters[below(letters.size())];
        while (word.size() < length) word += period;
      } else {
        while (word.size() < length) word += letters[below(letters.size())];
      }
      blob.add(word);
      if (below(5) == 0) blob.add(word);
    }
    ASSERT_EQ(plainSortedTails(blob), sortedWordTails(blob.bytes, blob.starts()))
        << "seed " << seed;
  }
}

double secondsToSort(const Blob &blob) {
  double best = 1e9;
  for (int attempt = 0; attempt < 3; attempt++) {
    auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> tails = sortedWordTails(blob.bytes, blob.starts());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(blob.bytes.size() - blob.wordStarts.size(), tails.size());
    best = std::min(best, took.count());
  }
  return best;
}

// One word of 3 MB costs about what the same bytes in short words cost; by a
// comparison of whole tails it would cost hours.
TEST(WordTailsTest, AVeryLongWordCostsAboutWhatShortWordsDo) {
  const size_t kLength = 3 << 20;
  std::mt19937 random(7);
  Blob shortWords;
  while (shortWords.bytes.size() < kLength) {
    std::string word(1 + random() % 9, 'a');
    for (char &c : word) c = static_cast<char>('a' + random() % 26);
    shortWords.add(word);
  }
  double usual = secondsToSort(shortWords);
  for (const std::string &period : {std::string("a"), std::string("ab"), std::string("abcab")}) {
    Blob longWord;
    std::string word;
    while (word.size() < kLength) word += period;
    longWord.add(word);
    double took = secondsToSort(longWord);
    EXPECT_LT(took, 4 * usual + 0.05) << "a word of \"" << period << "\" repeated";
  }
}

}  // namespace
