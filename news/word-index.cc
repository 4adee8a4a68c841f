#include "news/word-index.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "news/character-references.h"
#include "news/unicode-words.h"
#include "support/assertion.h"
#include "support/html-utils.h"

const char kTextDelimiters[] = " \t\n\r\b!@$%^*()_+={[}]|\\'\":;/?.>,<~`";

// Letters and digits of the POSIX locale, whatever locale the process is in.
static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The case-folded character as a signed byte, so bytes of 128 and more count
// negative, as they always have in this hash.
static int32_t FoldedForHash(char c) {
  signed char byte = static_cast<signed char>(c);
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<signed char>(byte - 'A' + 'a');
  return byte;
}

// The word hash before its reduction to a bucket; stores the text's length.
static uint32_t FoldedHash(const char *text, size_t *length) {
  const uint32_t multiplier = static_cast<uint32_t>(kHashMultiplier);
  uint32_t hash = 0;
  size_t i = 0;
  for (; text[i] != '\0'; i++) {
    hash = hash * multiplier + static_cast<uint32_t>(FoldedForHash(text[i]));
  }
  *length = i;
  return hash;
}

int StringHash(const void *elem, int numBuckets) {
  size_t length;
  uint32_t hash = FoldedHash(*static_cast<const char *const *>(elem), &length);
  return static_cast<int>(hash % static_cast<uint32_t>(numBuckets));
}

int StringCompare(const void *elem1, const void *elem2) {
  return strcasecmp(*static_cast<const char *const *>(elem1),
                    *static_cast<const char *const *>(elem2));
}

void StringFree(void *elem) { free(*static_cast<char **>(elem)); }

int IndexEntryHash(const void *elem, int numBuckets) {
  return StringHash(&static_cast<const rssIndexEntry *>(elem)->meaningfulWord, numBuckets);
}

int IndexEntryCompare(const void *elem1, const void *elem2) {
  return StringCompare(&static_cast<const rssIndexEntry *>(elem1)->meaningfulWord,
                       &static_cast<const rssIndexEntry *>(elem2)->meaningfulWord);
}

void IndexEntryFree(void *elem) {
  rssIndexEntry *entry = static_cast<rssIndexEntry *>(elem);
  free(entry->meaningfulWord);
  VectorDispose(&entry->relevantArticles);
}

int ArticleIndexCompare(const void *elem1, const void *elem2) {
  return static_cast<const rssRelevantArticleEntry *>(elem1)->articleIndex -
         static_cast<const rssRelevantArticleEntry *>(elem2)->articleIndex;
}

int ArticleFrequencyCompare(const void *elem1, const void *elem2) {
  return static_cast<const rssRelevantArticleEntry *>(elem2)->freq -
         static_cast<const rssRelevantArticleEntry *>(elem1)->freq;
}

bool WordIsWellFormed(const char *word) {
  if (word[0] == '\0') return true;
  if (!IsLetter(word[0])) return false;
  for (const char *c = word + 1; *c != '\0'; c++) {
    if (!IsLetter(*c) && !IsDigit(*c) && *c != '-') return false;
  }
  return true;
}

bool WordIsWorthIndexing(const char *word, hashset *stopWords) {
  return WordIsWellFormed(word) && HashSetLookup(stopWords, &word) == NULL;
}

void AddWordToIndices(hashset *indices, const char *word, int articleIndex, int occurrences) {
  rssIndexEntry key;
  memset(&key, 0, sizeof key);
  key.meaningfulWord = const_cast<char *>(word);
  rssIndexEntry *existingIndexEntry = static_cast<rssIndexEntry *>(HashSetLookup(indices, &key));
  if (existingIndexEntry == NULL) {
    rssIndexEntry entry;
    entry.meaningfulWord = strdup(word);
    VectorNew(&entry.relevantArticles, sizeof(rssRelevantArticleEntry), NULL, 0);
    HashSetEnter(indices, &entry);
    existingIndexEntry = static_cast<rssIndexEntry *>(HashSetLookup(indices, &key));
    ASSERT(existingIndexEntry != NULL);
  }

  rssRelevantArticleEntry article = {articleIndex, 0};
  vector *articles = &existingIndexEntry->relevantArticles;
  // Lists grow in article order while articles are scanned, so an article after
  // the last one listed is new to the list without a search.
  int length = VectorLength(articles);
  bool afterTheLast =
      length == 0 ||
      static_cast<rssRelevantArticleEntry *>(VectorNth(articles, length - 1))->articleIndex <
          articleIndex;
  int position =
      afterTheLast ? kNotFound : VectorSearch(articles, &article, ArticleIndexCompare, 0, false);
  if (position == kNotFound) {
    VectorAppend(articles, &article);
    position = VectorLength(articles) - 1;
  }
  static_cast<rssRelevantArticleEntry *>(VectorNth(articles, position))->freq += occurrences;
}

namespace {

// The words of one article, counted before they reach the index: an article
// repeats its words many times, and one index update per distinct word costs
// far less than one per occurrence. Words that differ only in letter case are
// one word, spelled as it was first added.
class ArticleWordCounts {
 public:
  ArticleWordCounts() : slots_(1024, 0) {}

  // Counts word; false, counting nothing, when it would be a word more than
  // kMaxArticleWords.
  bool Add(const char *word) {
    size_t length;
    uint32_t hash = FoldedHash(word, &length);
    size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == 0) {
        if (entries_.size() == static_cast<size_t>(kMaxArticleWords)) return false;
        entries_.push_back({spellings_.size(), length, hash, 1});
        spellings_.append(word, length + 1);
        slots_[slot] = entries_.size();
        if (2 * entries_.size() > slots_.size()) Grow();
        return true;
      }
      Entry &entry = entries_[slots_[slot] - 1];
      if (entry.hash == hash && entry.length == length &&
          strncasecmp(&spellings_[entry.start], word, length) == 0) {
        entry.count++;
        return true;
      }
    }
  }

  // Calls visit(word, count) for each word, in the order of first addition.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Entry &entry : entries_) visit(&spellings_[entry.start], entry.count);
  }

 private:
  struct Entry {
    size_t start;  // of its zero-terminated spelling in spellings_
    size_t length;
    uint32_t hash;
    int count;
  };

  void Grow() {
    slots_.assign(2 * slots_.size(), 0);
    size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < entries_.size(); i++) {
      size_t slot = entries_[i].hash & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = i + 1;
    }
  }

  std::string spellings_;
  std::vector<Entry> entries_;
  std::vector<size_t> slots_;  // open addressing: 0 empty, else an entry's index + 1
};

}  // namespace

bool ScanArticle(streamtokenizer *st, int articleID, hashset *indices, hashset *stopWords) {
  char word[1024];
  ArticleWordCounts counts;
  bool whole = true;
  while (whole && STNextToken(st, word, sizeof word)) {
    if (strcmp(word, "<") == 0) {
      SkipIrrelevantContent(st);
    } else {
      RemoveEscapeCharacters(word);
      if (WordIsWellFormed(word)) whole = counts.Add(word);
    }
  }
  counts.ForEach([&](const char *countedWord, int occurrences) {
    if (WordIsWorthIndexing(countedWord, stopWords)) {
      AddWordToIndices(indices, countedWord, articleID, occurrences);
    }
  });
  return whole;
}

namespace {

// Text is broken into words a run at a time: at each tag, and past this length
// at a blank, so that a word is never cut unless a run holds no blank at all.
constexpr size_t kRunLength = 8192;
constexpr size_t kLongestRun = 65536;

// The length of text without a last character that the tokenizer's bound has
// cut, which waits for its other bytes.
size_t CompleteCharactersLength(const std::string &text) {
  size_t lead = text.size();
  while (lead > 0 && U8_IS_TRAIL(text[lead - 1])) lead--;
  if (lead == 0) return text.size();
  uint8_t byte = static_cast<uint8_t>(text[lead - 1]);
  size_t length = byte < 0x80 ? 1 : U8_COUNT_TRAIL_BYTES(byte) + 1;
  return text.size() - (lead - 1) < length ? lead - 1 : text.size();
}

// Counts the words of run, and empties it but for the bytes from `keep` on;
// false once a word was one too many.
bool CountRun(std::string *run, size_t keep, UnicodeWords *words, ArticleWordCounts *counts) {
  std::string rest = run->substr(keep);
  run->resize(keep);
  DecodeCharacterReferences(&(*run)[0]);
  run->resize(strlen(run->c_str()));
  bool whole = true;
  words->forEachWord(*run,
                     [&](const std::string &word) { whole = whole && counts->Add(word.c_str()); });
  *run = rest;
  return whole;
}

}  // namespace

bool ScanArticleWords(streamtokenizer *st, int articleID, hashset *indices, hashset *stopWords,
                      UnicodeWords *words) {
  char token[1024];
  std::string run;
  ArticleWordCounts counts;
  bool whole = true;
  while (whole && STNextToken(st, token, sizeof token)) {
    if (strcmp(token, "<") == 0) {
      whole = CountRun(&run, run.size(), words, &counts);
      if (whole) SkipIrrelevantContent(st);
      continue;
    }
    run += token;
    bool blank = token[1] == '\0' && strchr(" \t\n\r", token[0]) != NULL;
    if ((run.size() >= kRunLength && blank) || run.size() >= kLongestRun) {
      whole = CountRun(&run, CompleteCharactersLength(run), words, &counts);
    }
  }
  if (whole) whole = CountRun(&run, run.size(), words, &counts);
  counts.ForEach([&](const char *word, int occurrences) {
    if (HashSetLookup(stopWords, &word) == NULL) {
      AddWordToIndices(indices, word, articleID, occurrences);
    }
  });
  return whole;
}
