// The news tool's article scanner: any bytes as an article body, scanned twice as
// articles 0 and 1. Every word indexed is well formed and no stop word, and each
// is counted the same in both articles, in that order.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "fuzz/fuzz-support.h"
#include "news/word-index.h"
#include "support/hashset.h"
#include "support/streamtokenizer.h"
#include "support/vector.h"

namespace {

const char *const kStopWords[] = {"the", "and", "of", "a"};

void scan(std::string body, int articleID, hashset *indices, hashset *stopWords) {
  FILE *in = fmemopen(&body[0], body.size(), "r");
  if (in == nullptr) fuzzFault("fmemopen failed");
  streamtokenizer st;
  STNew(&st, in, kTextDelimiters, false);
  ScanArticle(&st, articleID, indices, stopWords);
  STDispose(&st);
  fclose(in);
}

void checkEntry(void *elem, void *stopWords) {
  const rssIndexEntry *entry = static_cast<const rssIndexEntry *>(elem);
  const std::string word = entry->meaningfulWord;
  if (!WordIsWorthIndexing(entry->meaningfulWord, static_cast<hashset *>(stopWords))) {
    fuzzFault("indexed \"" + word + "\", which is not worth indexing");
  }
  const vector *articles = &entry->relevantArticles;
  if (VectorLength(articles) != 2) fuzzFault("\"" + word + "\" is not in both articles");
  auto first = static_cast<const rssRelevantArticleEntry *>(VectorNth(articles, 0));
  auto second = static_cast<const rssRelevantArticleEntry *>(VectorNth(articles, 1));
  if (first->articleIndex != 0 || second->articleIndex != 1 || first->freq < 1 ||
      first->freq != second->freq) {
    fuzzFault("\"" + word + "\" is counted otherwise in the two articles");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char *>(data), size);
  hashset stopWords, indices;
  // Few buckets: a fresh set each run costs little, and collisions are exercised.
  HashSetNew(&stopWords, sizeof(char *), 11, StringHash, StringCompare, StringFree);
  for (const char *word : kStopWords) {
    char *copy = strdup(word);
    HashSetEnter(&stopWords, &copy);
  }
  HashSetNew(&indices, sizeof(rssIndexEntry), 101, IndexEntryHash, IndexEntryCompare,
             IndexEntryFree);
  scan(body, 0, &indices, &stopWords);
  scan(body, 1, &indices, &stopWords);
  HashSetMap(&indices, checkEntry, &stopWords);
  HashSetDispose(&indices);
  HashSetDispose(&stopWords);
  return 0;
}
