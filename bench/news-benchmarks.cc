// Micro-benchmarks of the news tool's hot paths: the stream tokenizer, the word
// hash and the article scanner, over invented text held in memory.
//
//   news-benchmarks [benchmark flags]
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "news/word-index.h"
#include "support/hashset.h"
#include "support/streamtokenizer.h"

namespace {

const int kVocabularySize = 5000;
const size_t kArticleBytes = 4 << 20;

// Invented words from a few syllables, the same on every run.
std::vector<std::string> Vocabulary() {
  static const char *const kSyllables[] = {"ka",  "lo",  "mir", "tes", "vu",  "bran", "dol",
                                           "een", "fri", "gau", "hol", "isk", "jor",  "nep"};
  const int count = sizeof kSyllables / sizeof kSyllables[0];
  std::vector<std::string> words;
  uint32_t state = 12345;
  for (int i = 0; i < kVocabularySize; i++) {
    std::string word;
    for (int n = 0; n < 2 + i % 3; n++) {
      state = state * 1103515245u + 12345u;
      word += kSyllables[(state >> 16) % count];
    }
    if (i % 7 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    words.push_back(word);
  }
  return words;
}

// An article of real markup: paragraphs of words with punctuation, links,
// character references, a comment, a script and a style element. The script
// has no '<': the scanner would take one for a tag that hides the end tag and
// skip the rest of the article.
std::string Article(size_t bytes) {
  const std::vector<std::string> words = Vocabulary();
  std::string html =
      "<html><head><title>Benchmark</title><style>p { margin: 0 }</style>"
      "<script>var seen = 2 > 1;</script></head><body>\n";
  uint32_t state = 7;
  while (html.size() < bytes) {
    html += "<p class=\"story\">";
    for (int i = 0; i < 60; i++) {
      state = state * 1103515245u + 12345u;
      html += words[(state >> 8) % words.size()];
      html += (i % 11 == 10) ? ". " : (i % 17 == 16) ? ", " : " ";
      if (i == 30) html += "<a href=\"/x.html\">caf&eacute;</a> &amp; ";
    }
    html += "</p><!-- kept apart -->\n";
  }
  return html + "</body></html>\n";
}

// A stream over text, read without stdio's locking as feedscan reads an article.
FILE *OpenArticle(std::string *text) {
  FILE *in = fmemopen(&(*text)[0], text->size(), "r");
  __fsetlocking(in, FSETLOCKING_BYCALLER);
  return in;
}

const std::string &LargeArticle() {
  static const std::string article = Article(kArticleBytes);
  return article;
}

void BM_TokenizeArticle(benchmark::State &state) {
  std::string text = LargeArticle();
  char word[1024];
  for (auto _ : state) {
    FILE *in = OpenArticle(&text);
    streamtokenizer st;
    STNew(&st, in, kTextDelimiters, false);
    while (STNextToken(&st, word, sizeof word)) benchmark::DoNotOptimize(word[0]);
    STDispose(&st);
    fclose(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_TokenizeArticle)->Unit(benchmark::kMillisecond);

void BM_StringHash(benchmark::State &state) {
  const std::vector<std::string> words = Vocabulary();
  std::vector<const char *> texts;
  for (const std::string &word : words) texts.push_back(word.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StringHash(&texts[i++ % texts.size()], 10007));
  }
}
BENCHMARK(BM_StringHash);

void BM_ScanArticle(benchmark::State &state) {
  std::string text = LargeArticle();
  char *stopWord = strdup("kalo");
  for (auto _ : state) {
    hashset stopWords, indices;
    HashSetNew(&stopWords, sizeof(char *), 1009, StringHash, StringCompare, NULL);
    HashSetEnter(&stopWords, &stopWord);
    HashSetNew(&indices, sizeof(rssIndexEntry), 10007, IndexEntryHash, IndexEntryCompare,
               IndexEntryFree);
    FILE *in = OpenArticle(&text);
    streamtokenizer st;
    STNew(&st, in, kTextDelimiters, false);
    ScanArticle(&st, 0, &indices, &stopWords);
    STDispose(&st);
    fclose(in);
    benchmark::DoNotOptimize(HashSetCount(&indices));
    HashSetDispose(&indices);
    HashSetDispose(&stopWords);
  }
  free(stopWord);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_ScanArticle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
