#include "news/word-index.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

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

int StringHash(const void *elem, int numBuckets) {
  const char *text = *static_cast<const char *const *>(elem);
  const uint32_t multiplier = static_cast<uint32_t>(kHashMultiplier);
  uint32_t hash = 0;
  for (const char *c = text; *c != '\0'; c++) {
    hash = hash * multiplier + static_cast<uint32_t>(FoldedForHash(*c));
  }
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

// Articles are scanned one after another, so the one being scanned, when a word
// lists it already, is nearly always its last entry: looked at before a search.
static int LastPositionIfItIs(const vector *articles, int articleIndex) {
  int last = VectorLength(articles) - 1;
  if (last < 0) return kNotFound;
  const rssRelevantArticleEntry *entry =
      static_cast<const rssRelevantArticleEntry *>(VectorNth(articles, last));
  return entry->articleIndex == articleIndex ? last : kNotFound;
}

void AddWordToIndices(hashset *indices, const char *word, int articleIndex) {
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
  int position = LastPositionIfItIs(articles, articleIndex);
  if (position == kNotFound) {
    position = VectorSearch(articles, &article, ArticleIndexCompare, 0, false);
  }
  if (position == kNotFound) {
    VectorAppend(articles, &article);
    position = VectorLength(articles) - 1;
  }
  static_cast<rssRelevantArticleEntry *>(VectorNth(articles, position))->freq++;
}

void ScanArticle(streamtokenizer *st, int articleID, hashset *indices, hashset *stopWords) {
  char word[1024];
  while (STNextToken(st, word, sizeof word)) {
    if (strcmp(word, "<") == 0) {
      SkipIrrelevantContent(st);
    } else {
      RemoveEscapeCharacters(word);
      if (WordIsWorthIndexing(word, stopWords)) AddWordToIndices(indices, word, articleID);
    }
  }
}
