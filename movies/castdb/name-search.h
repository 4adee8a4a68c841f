// Finds the performers and films whose names hold every word of a query, ignoring
// letter case, accents and apostrophes, by reading the names straight from the mapped data
// files: the help for people who do not know a name's stored spelling.
#ifndef MOVIES_CASTDB_NAME_SEARCH_H_
#define MOVIES_CASTDB_NAME_SEARCH_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "movies/records/movie-data-format.h"
#include "support/text-fold.h"

// How well a stored name answers a query; the better ranks are listed first.
enum class NameRank { kExact, kStartsWith, kContains, kNone };

// The query's words, folded. A stored name of namesakes ("Name (II)") is ranked
// by its name without the numeral, so that namesakes stand together.
class NameQuery {
 public:
  // Sets `query` to `words` as typed, folded, with normalizePunctuation();
  // false with `err` when folding fails.
  static bool fromTypedWords(const std::vector<std::string> &words, TextFolder *folder,
                             NameQuery *query, std::string *err);

  // kExact when the folded name is the words with single blanks between them,
  // kStartsWith when it begins so, kContains when it holds every word anywhere,
  // else kNone. `foldedBase` is the folded name without a namesake numeral.
  NameRank rank(std::string_view foldedBase, std::string_view folded) const;

  // True when `name` holds every word: a folded name, or an ASCII name as stored.
  bool holdsEveryWord(std::string_view name) const;

  // True when `name`, taken as holdsEveryWord() takes it, begins with the words
  // and single blanks between them; a name that does not can rank kContains at
  // best.
  bool startsWithWords(std::string_view name) const;

  // The folded words with single blanks between them: what a name of rank
  // kStartsWith begins with, once folded without its numeral.
  const std::string &phrase() const { return phrase_; }

  // The folded words, each without blanks, in the order typed.
  const std::vector<std::string> &words() const { return words_; }

  // True when no word holds anything once folded (say, only marks).
  bool empty() const { return words_.empty(); }

  // The longest folded word, which a name is checked for first, and its case
  // bits (0x20 where it has a letter a to z); the query must not be empty.
  const std::string &longestWord() const { return wordsLongestFirst_[0]; }
  const std::string &longestWordCaseBits() const { return caseBits_[0]; }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> wordsLongestFirst_;
  std::vector<std::string> caseBits_;  // per word: 0x20 where it has a letter a to z
  std::string phrase_;
  std::string phraseCaseBits_;
};

// Reads the punctuation of a folded text as people type names: apostrophes
// dropped, so that "obrien" finds "O'Brien", and hyphens read as blanks, so that
// "jean luc" finds "Jean-Luc". Letter case is left as it is.
void normalizePunctuation(std::string *text);

// The length of `name` without a trailing namesake numeral " (II)", " (III)"...,
// and the numeral's value in `numeral` (1 when there is none).
size_t namesakeBaseLength(std::string_view name, unsigned *numeral);

// Where a name stands among the matches of one rank as find lists them: by its
// folded name without a namesake numeral, so that "Évander" stands beside
// "Evander", then by numeral, so that namesakes follow each other in number
// order, then by year (films) and stored name. The name index keeps each
// kind's names in this order.
struct ListingKey {
  std::string_view foldedBase;
  unsigned numeral;
  int year;
  std::string_view name;

  bool operator<(const ListingKey &other) const {
    if (foldedBase != other.foldedBase) return foldedBase < other.foldedBase;
    if (numeral != other.numeral) return numeral < other.numeral;
    if (year != other.year) return year < other.year;
    return name < other.name;
  }
};

// The key of the stored `name` (with `year`, 0 for a performer), its folded
// base held in `foldedBase`; false with `err` when folding fails.
bool listingKeyOf(std::string_view name, int year, TextFolder *folder, std::string *foldedBase,
                  ListingKey *key, std::string *err);

// What a search found of one kind: how many names match, and the best `limit` of
// them in order (rank, then folded name without numeral, then numeral, then year,
// then stored name), as
// they are shown: a performer's name, or a film's title and " (year)".
struct FoundNames {
  uint64_t total = 0;
  std::vector<std::string> shown;
};

struct NameSearchResult {
  FoundNames performers;
  FoundNames films;
};

// Searches <dataDir>/actordata and <dataDir>/moviedata, read in `order`, for
// `query`, keeping at most `limit` names of each kind: through castdb's name
// index when one there names the files as they are (name-index) and can answer
// the words, else by reading every name, with the same answers. Returns false
// with `err` naming the file when a file cannot be mapped or its names lie
// outside it, or when the query is empty.
bool searchNames(const std::string &dataDir, ByteOrder order, const NameQuery &query,
                 TextFolder *folder, size_t limit, NameSearchResult *result, std::string *err);

#endif  // MOVIES_CASTDB_NAME_SEARCH_H_
