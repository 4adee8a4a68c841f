/*
 * Tests the word index: the hash's worked values and its signed treatment of high bytes,
 * case-blind comparison, and the well-formed word rule. Both article scanners, plain and Unicode,
 * are run through a fixture that builds the index and stop-word set as the news tool does and
 * feeds bodies through an in-memory stream. The scanner tests cover merging letter cases under the
 * first spelling, one element per article in id order, the distinct-word bound, linear time on
 * one-token bodies, skipped markup, character references and the splitting of overlong tokens.
 */
#include "news/word-index.h"

#include <limits.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "news/unicode-words.h"
#include "support/memory_stream_testing.h"

namespace {

// StringHash takes the address of a text pointer, because the containers store char * elements.
int Hash(const char *text, int numBuckets) { return StringHash(&text, numBuckets); }

TEST(StringHashTest, WorkedValues) {
  // The 32-bit hash of "abc" is 1372533446, below INT_MAX, so it shows unreduced: 1372533446 =
  // 137157 × 10007 + 3347 = 1360290 × 1009 + 836.
  EXPECT_EQ(1372533446, Hash("abc", INT_MAX));
  EXPECT_EQ(3347, Hash("abc", 10007));
  EXPECT_EQ(836, Hash("abc", 1009));
  EXPECT_EQ(3347, Hash("ABC", 10007));
  EXPECT_EQ(836, Hash("aBc", 1009));
  // One character hashes to its own value, 0 × multiplier + 97; the empty text hashes to 0 in any
  // bucket count.
  EXPECT_EQ(97, Hash("a", 10007));
  EXPECT_EQ(0, Hash("", 10007));
}

TEST(StringHashTest, HighBytesCountAsNegative) {
  // 0xE9 is -23 as a signed byte: 2^32 - 23 = 4294967273, and 4294967273 mod 10007 = 2901.
  EXPECT_EQ(2901, Hash("\xe9", 10007));
  // Only 'A' to 'Z' fold: 0xC9 (-55) stays apart from 0xE9.
  EXPECT_NE(Hash("\xc9", 10007), Hash("\xe9", 10007));
}

TEST(StringCompareTest, IgnoresLetterCase) {
  const char *apple = "Apple", *lower = "apple", *pear = "pear";
  EXPECT_EQ(0, StringCompare(&apple, &lower));
  // strcasecmp compares folded letters, so "Apple" sorts before "pear" as "apple" would.
  EXPECT_LT(StringCompare(&apple, &pear), 0);
  EXPECT_GT(StringCompare(&pear, &lower), 0);
}

TEST(WordIsWellFormedTest, LetterThenLettersDigitsAndHyphens) {
  const std::pair<const char *, bool> cases[] = {
      {"", true},           {"a", true},    {"x-ray", true},      {"e-mail", true},
      {"B52", true},        {"end-", true}, {"3d", false},        {"-ish", false},
      {"AT&T", false},      {"C#", false},  {"two words", false}, {"caf\xe9", false},
      {"\xe9t\xe9", false}, {"a_b", false}, {"'", false},         {"<", false},
  };
  // Each pair is a word and whether it is well-formed; any byte that is not an ASCII letter, digit
  // or '-' after the first letter spoils the whole word.
  for (const auto &[word, wellFormed] : cases) {
    EXPECT_EQ(wellFormed, WordIsWellFormed(word)) << "word: '" << word << "'";
  }
}

// An index and a stop-word set made as the news tool makes them, fed article
// bodies through in-memory streams.
class ScanArticleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The index holds rssIndexEntry records in 10007 buckets; the stop-word set holds char * in
    // 1009 buckets and frees its strings through StringFree.
    HashSetNew(&indices_, sizeof(rssIndexEntry), 10007, IndexEntryHash, IndexEntryCompare,
               IndexEntryFree);
    HashSetNew(&stopWords_, sizeof(char *), 1009, StringHash, StringCompare, StringFree);
  }

  void TearDown() override {
    HashSetDispose(&indices_);
    HashSetDispose(&stopWords_);
  }

  void AddStopWord(const char *word) {
    char *copy = strdup(word);
    // HashSetEnter is given the address of the pointer; the set keeps the copy and frees it on
    // dispose.
    HashSetEnter(&stopWords_, &copy);
  }

  // True when the body was read whole.
  bool Scan(const std::string &body, int articleID) {
    MemoryStream stream(body);
    streamtokenizer st;
    // Made as the header asks of the scanners, delimiters kTextDelimiters kept as tokens, so that
    // the scanners see "<" and the blanks.
    STNew(&st, stream.file(), kTextDelimiters, false);
    // ScanArticle runs unless UseUnicodeWords was called first.
    bool whole = unicodeWords_ == nullptr ? ScanArticle(&st, articleID, &indices_, &stopWords_)
                                          : ScanArticleWords(&st, articleID, &indices_, &stopWords_,
                                                             unicodeWords_.get());
    STDispose(&st);
    return whole;
  }

  void UseUnicodeWords() {
    unicodeWords_.reset(new UnicodeWords);
    std::string err;
    ASSERT_TRUE(unicodeWords_->setUp(&err)) << err;
  }

  // The entry's spelling and its (article, count) list, or "" when not indexed.
  std::pair<std::string, std::vector<std::pair<int, int>>> Entry(const char *word) {
    // Only the word is read by IndexEntryHash and IndexEntryCompare, so the empty article list is
    // never touched and any letter case finds the entry.
    rssIndexEntry key = {const_cast<char *>(word), {}};
    const rssIndexEntry *entry = static_cast<const rssIndexEntry *>(HashSetLookup(&indices_, &key));
    // A default pair, an empty spelling with no counts, is what the tests read as not indexed.
    if (entry == nullptr) return {};
    std::vector<std::pair<int, int>> counts;
    for (int i = 0; i < VectorLength(&entry->relevantArticles); i++) {
      const rssRelevantArticleEntry *article =
          static_cast<const rssRelevantArticleEntry *>(VectorNth(&entry->relevantArticles, i));
      counts.emplace_back(article->articleIndex, article->freq);
    }
    return {entry->meaningfulWord, counts};
  }

  using Counts = std::vector<std::pair<int, int>>;
  hashset indices_;
  hashset stopWords_;
  std::unique_ptr<UnicodeWords> unicodeWords_;
};

TEST_F(ScanArticleTest, CountsWordsWhateverTheirCaseUnderTheFirstSpelling) {
  Scan("Apple apple APPLE", 0);
  EXPECT_EQ(1, HashSetCount(&indices_));
  // Three spellings make one entry, kept as the first, "Apple", with 3 occurrences in article 0.
  EXPECT_EQ(std::make_pair(std::string("Apple"), Counts{{0, 3}}), Entry("apple"));
}

TEST_F(ScanArticleTest, KeepsOneElementPerArticleInIdOrder) {
  Scan("Apple", 0);
  Scan("apple pear apple", 2);
  // Article 2 comes after 0, so its element is appended last; looking up "APPLE" shows retrieval
  // is case-blind.
  EXPECT_EQ(std::make_pair(std::string("Apple"), Counts{{0, 1}, {2, 2}}), Entry("APPLE"));
  EXPECT_EQ((Counts{{2, 1}}), Entry("pear").second);
}

// Thousands of distinct words in one article, each twice in another letter case
// and then once more in a second article.
TEST_F(ScanArticleTest, CountsManyDistinctWordsUnderTheirFirstSpelling) {
  // 3000 distinct words pass the counting table's first 1024 slots, so its growth is exercised.
  const int kWords = 3000;
  std::string first, second;
  for (int i = 0; i < kWords; i++) {
    std::string word = "Wd" + std::to_string(i);
    // Article 0 holds "Wd<i>" and then "wD<i>", for a count of 2; article 1 holds "wD<i>" once.
    first += word + " ";
    second += "wD" + std::to_string(i) + ", ";
  }
  Scan(first + second, 0);
  Scan(second, 1);
  EXPECT_EQ(kWords, HashSetCount(&indices_));
  // Every seventh word is checked, looked up in a third spelling.
  for (int i = 0; i < kWords; i += 7) {
    std::string word = "WD" + std::to_string(i);
    EXPECT_EQ(std::make_pair("Wd" + std::to_string(i), Counts{{0, 2}, {1, 1}}), Entry(word.c_str()))
        << word;
  }
}

// A word of letters alone for each number: "wa", "wb", ..., "wba".
std::string LetterWord(int number) {
  // Base-26 digits from a to z, most significant first: 1 gives "wb", 26 gives "wba", and no two
  // numbers share a word.
  std::string letters;
  do {
    letters.insert(letters.begin(), static_cast<char>('a' + number % 26));
    number /= 26;
  } while (number > 0);
  return "w" + letters;
}

// An article that never ends brings no more than its bound of distinct words;
// one at the bound is whole. The reading stops at the word past it.
TEST_F(ScanArticleTest, AnArticleBringsAtMostItsBoundOfDistinctWords) {
  std::string atBound;
  // kMaxArticleWords distinct words, each of letters alone, so both scanners count each one.
  for (int i = 0; i < kMaxArticleWords; i++) atBound += LetterWord(i) + " ";
  const std::string extra = LetterWord(kMaxArticleWords);
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "unicode words" : "plain words");
    // TearDown and then SetUp give each pass a fresh index and stop-word set.
    TearDown();
    SetUp();
    if (unicode) UseUnicodeWords();
    // "WA" and "wb" after the tag are both old words, so a body exactly at the bound is whole and
    // "wa" counts 2.
    EXPECT_TRUE(Scan(atBound + "<p>WA wb", 0));
    EXPECT_EQ(kMaxArticleWords, HashSetCount(&indices_));
    EXPECT_EQ((Counts{{0, 2}}), Entry("wa").second);
    // The extra word is one past the bound, so reading stops there and returns false. " wa and on"
    // is never read, "wa" gets 1 in article 1 from atBound alone, and the extra word never reaches
    // the index.
    EXPECT_FALSE(Scan(atBound + extra + " wa and on", 1));
    EXPECT_EQ(kMaxArticleWords, HashSetCount(&indices_));
    EXPECT_EQ(Entry(extra.c_str()).first, "");
    EXPECT_EQ((Counts{{0, 2}, {1, 1}}), Entry("wa").second);
  }
}

// An article whose bulk is one token (a comment, a word, a tag that never
// closes, a script) is read in time linear in its length.
TEST_F(ScanArticleTest, OneTokenArticlesAreReadInLinearTime) {
  // 16 << 20 = 16777216 bytes of one letter.
  const std::string bulk(16 << 20, 'w');
  const std::string articles[] = {
      "<p>start</p><!--" + bulk + "-->",
      "<p>start</p>" + bulk,
      "<p>start</p><a href=\"" + bulk,
      "<p>start</p><script>" + bulk + "</script>",
  };
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "unicode words" : "plain words");
    if (unicode) UseUnicodeWords();
    for (const std::string &article : articles) {
      // Twelve characters are skipped, the length of "<p>start</p>", so the label shows how each
      // bulk begins.
      SCOPED_TRACE(article.substr(12, 12));
      auto start = std::chrono::steady_clock::now();
      Scan(article, 0);
      // Under a second unloaded; a reading that scanned again per piece would
      // take minutes.
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                5.0);
      // Whatever the bulk holds, the word before it is still counted once.
      EXPECT_EQ((Counts{{0, 1}}), Entry("start").second);
      // Each article gets a fresh index, so the next case's "start" counts from zero.
      TearDown();
      SetUp();
    }
  }
}

TEST_F(ScanArticleTest, AnArticleScannedAgainAfterAnotherCountsInItsOwnElement) {
  Scan("apple", 0);
  Scan("apple", 1);
  // Article 0 is not after the last element, 1, so AddWordToIndices searches and adds to {0, 1}: 1
  // + 2 = 3.
  Scan("apple apple", 0);
  EXPECT_EQ((Counts{{0, 3}, {1, 1}}), Entry("apple").second);
}

TEST_F(ScanArticleTest, SplitsAtDelimitersAndRejectsMalformedWords) {
  // "don't" splits at the apostrophe and "end." at the period. "3d" and "-ish" fail whole, so
  // "ish" is never a word. '#' is no delimiter, so "C#" is one token and fails.
  Scan("x-ray e-mail 3d -ish don't foo_bar C# end.", 0);
  for (const char *word : {"x-ray", "e-mail", "don", "t", "foo", "bar", "end"}) {
    EXPECT_EQ((Counts{{0, 1}}), Entry(word).second) << word;
  }
  for (const char *word : {"3d", "-ish", "ish", "C#", "C"}) {
    EXPECT_TRUE(Entry(word).first.empty()) << word;
  }
  EXPECT_EQ(7, HashSetCount(&indices_));
}

// ';' is a delimiter, so a reference reaches the decoder without it and stays as
// written: it never joins two words, and it spoils the word it is part of.
TEST_F(ScanArticleTest, CharacterReferencesStaySplitAtTheirSemicolon) {
  // After the splits at ';', only "Jerry" and "T" are free of '&'; every other piece keeps one and
  // fails the well-formed rule.
  Scan("caf&#101; Tom&amp;Jerry AT&amp;T &lt;em&gt;", 0);
  EXPECT_EQ((Counts{{0, 1}}), Entry("Jerry").second);
  EXPECT_EQ((Counts{{0, 1}}), Entry("T").second);
  EXPECT_EQ(2, HashSetCount(&indices_));
}

TEST_F(ScanArticleTest, SkipsMarkupCommentsScriptsAndStyles) {
  // The title counts as text, while style, script and comment contents are skipped; "after",
  // following the self-closing script tag, is still read.
  Scan(
      "<html><head><title>Tide news</title>"
      "<style type=\"text/css\">body { color: navy }</style>"
      "<script>var kelp = 1; go();</script></head>"
      "<body><!-- hidden <b>secret</b> words --><p class=\"lead\"><b>Bold</b> text</p>"
      "<script src=x/>after</body></html>",
      0);
  for (const char *word : {"Tide", "news", "Bold", "text", "after"}) {
    EXPECT_EQ((Counts{{0, 1}}), Entry(word).second) << word;
  }
  EXPECT_EQ(5, HashSetCount(&indices_));
}

TEST_F(ScanArticleTest, SplitsOverlongRunsIntoWordsOf1023) {
  // Tokens are bounded by the scanner's 1024-byte buffer, so 1500 letters arrive as 1023 and then
  // 477.
  Scan(std::string(1500, 'q'), 0);
  EXPECT_EQ((Counts{{0, 1}}), Entry(std::string(1023, 'q').c_str()).second);
  EXPECT_EQ((Counts{{0, 1}}), Entry(std::string(477, 'q').c_str()).second);
  EXPECT_EQ(2, HashSetCount(&indices_));
}

TEST_F(ScanArticleTest, LeavesOutStopWordsInEveryLetterCase) {
  AddStopWord("the");
  // "The" and "THE" match the stop word through StringCompare, leaving only "tide" and "ferry".
  Scan("The tide THE ferry the", 0);
  EXPECT_TRUE(Entry("the").first.empty());
  EXPECT_EQ(2, HashSetCount(&indices_));
}

TEST_F(ScanArticleTest, UnicodeWordsOfEveryScriptAreFoldedForCaseAndAccents) {
  UseUnicodeWords();
  // Stop words for the Unicode scanner are given folded.
  AddStopWord("uber");
  Scan(
      "Caf\u00E9 CAFE na\u00EFve x-ray \u00DCber \u041C\u0430\u044F\u043A "
      "\u043C\u0430\u044F\u043A 2026",
      0);
  // "Café" and "CAFE" both fold to "cafe" for a count of 2, and the two Cyrillic spellings
  // likewise count 2. "Über" folds to the stop word, and "2026" is a number, no word.
  EXPECT_EQ((Counts{{0, 2}}), Entry("cafe").second);
  EXPECT_EQ((Counts{{0, 1}}), Entry("naive").second);
  EXPECT_EQ((Counts{{0, 1}}), Entry("ray").second);
  EXPECT_EQ((Counts{{0, 2}}), Entry("\u043C\u0430\u044F\u043A").second);
  EXPECT_TRUE(Entry("uber").first.empty());
  EXPECT_TRUE(Entry("2026").first.empty());
  // Scripts written without spaces are split by ICU's dictionaries.
  Scan("\u6771\u4EAC\u306E\u6E2F \u0E02\u0E48\u0E32\u0E27 \u0E17\u0E30\u0E40\u0E25", 1);
  EXPECT_EQ((Counts{{1, 1}}), Entry("\u6771\u4EAC").second);
  EXPECT_EQ((Counts{{1, 1}}), Entry("\u0E17\u0E30\u0E40\u0E25").second);
}

TEST_F(ScanArticleTest, UnicodeWordsSkipMarkupAndDecodeReferences) {
  UseUnicodeWords();
  // The named reference and the numeric ones, hexadecimal and decimal, are decoded before
  // breaking, and "hidden" inside the script is skipped.
  Scan("<p class=\"x\">caf&eacute; &#x41C;&#1072;&#x44F;&#x43A;</p><script>hidden</script>", 0);
  EXPECT_EQ(2, HashSetCount(&indices_));
  EXPECT_EQ((Counts{{0, 1}}), Entry("cafe").second);
  EXPECT_EQ((Counts{{0, 1}}), Entry("\u043C\u0430\u044F\u043A").second);
}

// 40000 letters of two bytes reach the scanner in tokens of 1023 bytes, which
// cut characters in two; the run is broken after 65 tokens, at 66494 bytes.
TEST_F(ScanArticleTest, UnicodeWordsNeverCutACharacter) {
  UseUnicodeWords();
  std::string run;
  for (int i = 0; i < 40000; i++) run += "\u00E9";
  // CompleteCharactersLength holds back the cut character for the next run, so the break falls
  // between letters. The first word has 66494 / 2 = 33247 letters and the second 40000 − 33247 =
  // 6753.
  Scan(run, 0);
  EXPECT_EQ(2, HashSetCount(&indices_));
  EXPECT_EQ((Counts{{0, 1}}), Entry(std::string(33247, 'e').c_str()).second);
  EXPECT_EQ((Counts{{0, 1}}), Entry(std::string(6753, 'e').c_str()).second);
}

TEST(UnicodeWordsTest, AQueryIsOneWordFolded) {
  UnicodeWords words;
  std::string err;
  ASSERT_TRUE(words.setUp(&err)) << err;
  struct Case {
    const char *query;
    bool oneWord;
    const char *folded;
  };
  // A leading blank, two words, a trailing '#' and digits each fail the one-word test.
  const Case cases[] = {
      {"Caf\u00E9", true, "cafe"},
      {"\u041C\u0410\u042F\u041A", true, "\u043C\u0430\u044F\u043A"},
      {"\u6771\u4EAC", true, "\u6771\u4EAC"},
      {"two words", false, ""},
      {"C#", false, ""},
      {"2026", false, ""},
      {" tide", false, ""},
  };
  for (const Case &c : cases) {
    std::string folded;
    EXPECT_EQ(c.oneWord, words.foldOneWord(c.query, &folded)) << c.query;
    if (c.oneWord) {
      EXPECT_EQ(c.folded, folded) << c.query;
    }
  }
  // fold takes the whole text, blank included, which foldOneWord would refuse.
  EXPECT_EQ("uber alles", words.fold("\u00DCber Alles"));
}

TEST(ArticleCompareTest, OrderByIndexAndByFallingFrequency) {
  rssRelevantArticleEntry first = {1, 5}, second = {3, 2};
  EXPECT_LT(ArticleIndexCompare(&first, &second), 0);
  EXPECT_EQ(0, ArticleIndexCompare(&first, &first));
  // ArticleFrequencyCompare subtracts the other way round, so freq 5 before freq 2 gives 2 − 5 <
  // 0.
  EXPECT_LT(ArticleFrequencyCompare(&first, &second), 0);
  EXPECT_GT(ArticleFrequencyCompare(&second, &first), 0);
}

}  // namespace
