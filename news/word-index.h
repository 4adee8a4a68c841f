// The word index of the news tool: the records it holds, the functions its
// containers are created with, the word filter, and the scanner that counts the
// words of one article body into it.
#ifndef NEWS_WORD_INDEX_H_
#define NEWS_WORD_INDEX_H_

#include "support/hashset.h"
#include "support/streamtokenizer.h"
#include "support/vector.h"

// Multiplier of StringHash; as an unsigned 32-bit factor it is 0x9CCF9319.
static const int kHashMultiplier = -1664117991;

// Delimiters of article text: blank and control characters, punctuation and the
// backquote. Letters, digits, '#', '&' and '-' stay inside words.
extern const char kTextDelimiters[];

// One indexed word. Entries are told apart without regard to letter case; the word
// keeps the spelling of its first occurrence.
struct rssIndexEntry {
  char *meaningfulWord;     // owned
  vector relevantArticles;  // rssRelevantArticleEntry, in increasing article id
};

// How often the word of an entry occurs in one article.
struct rssRelevantArticleEntry {
  int articleIndex;
  int freq;
};

// Hash of the text whose address is stored at elem, case folded: a bucket in
// 0 .. numBuckets - 1.
int StringHash(const void *elem, int numBuckets);

// Case-blind comparison of the texts whose addresses are stored at elem1, elem2.
int StringCompare(const void *elem1, const void *elem2);

// Releases the text whose address is stored at elem.
void StringFree(void *elem);

// StringHash, StringCompare of the entries' words; IndexEntryFree releases the
// word and disposes of the entry's article list.
int IndexEntryHash(const void *elem, int numBuckets);
int IndexEntryCompare(const void *elem1, const void *elem2);
void IndexEntryFree(void *elem);

// First articleIndex minus second: finds an article's element in a list.
int ArticleIndexCompare(const void *elem1, const void *elem2);

// Second freq minus first: sorts the most frequent first.
int ArticleFrequencyCompare(const void *elem1, const void *elem2);

// True for the empty text, or a POSIX letter followed by letters, digits and '-'.
bool WordIsWellFormed(const char *word);

// True when word is well-formed and, in any letter case, no stop word.
bool WordIsWorthIndexing(const char *word, hashset *stopWords);

// Counts `occurrences` more of word in article articleIndex, making its entry on
// first sight. Articles must first be counted in increasing id order; counting
// one again later is allowed.
void AddWordToIndices(hashset *indices, const char *word, int articleIndex, int occurrences);

// The most distinct words one article may bring (words that differ in letter
// case alone are one): real articles hold thousands, and one that never ends
// must not fill the index.
inline constexpr int kMaxArticleWords = 50000;

// Reads an article body from st (delimiters kTextDelimiters, kept) to its end and
// counts every word worth indexing; markup, comments, scripts and styles are
// skipped and character references decoded first. False when the body brought
// a distinct word more than kMaxArticleWords: the reading stops there, and the
// words before it are counted.
bool ScanArticle(streamtokenizer *st, int articleID, hashset *indices, hashset *stopWords);

class UnicodeWords;

// ScanArticle for `--unicode-words`: the text between tags, its character
// references decoded, is broken into words of any script by words, which folds
// them; every folded word that is no stop word (stopWords holding folded words)
// is counted under its folded form. False, as for ScanArticle, past
// kMaxArticleWords distinct words.
bool ScanArticleWords(streamtokenizer *st, int articleID, hashset *indices, hashset *stopWords,
                      UnicodeWords *words);

#endif  // NEWS_WORD_INDEX_H_
