#include "movies/castdb/name-search.h"

#include <string.h>

#include <algorithm>

#include "movies/castdb/name-index.h"
#include "movies/records/movie-data.h"

// 0x20 for each letter a to z of a folded text, 0 for any other byte.
static std::string caseBitsOf(const std::string &folded) {
  std::string bits;
  for (char c : folded) bits += c >= 'a' && c <= 'z' ? '\x20' : '\0';
  return bits;
}

void normalizePunctuation(std::string *text) {
  size_t kept = 0;
  for (char c : *text) {
    if (c != '\'') (*text)[kept++] = c == '-' ? ' ' : c;
  }
  text->resize(kept);
}

bool NameQuery::fromTypedWords(const std::vector<std::string> &words, TextFolder *folder,
                               NameQuery *query, std::string *err) {
  query->words_.clear();
  query->phrase_.clear();
  query->wordsLongestFirst_.clear();
  query->caseBits_.clear();
  query->phraseCaseBits_.clear();
  std::string folded;
  for (const std::string &word : words) {
    if (!folder->fold(word, &folded, err)) return false;
    normalizePunctuation(&folded);
    // A word typed with blanks inside ("evander quilford" as one argument)
    // counts as the words it holds.
    size_t start = 0;
    while (start < folded.size()) {
      size_t end = folded.find(' ', start);
      if (end == std::string::npos) end = folded.size();
      if (end > start) query->words_.push_back(folded.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string &word : query->words_) {
    if (!query->phrase_.empty()) query->phrase_ += ' ';
    query->phrase_ += word;
  }
  // The longest word is the likeliest to be missing from a name.
  query->wordsLongestFirst_ = query->words_;
  std::stable_sort(query->wordsLongestFirst_.begin(), query->wordsLongestFirst_.end(),
                   [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  for (const std::string &word : query->wordsLongestFirst_)
    query->caseBits_.push_back(caseBitsOf(word));
  query->phraseCaseBits_ = caseBitsOf(query->phrase_);
  return true;
}

// True when `word`, not empty, occurs in `text`, where a byte of `text` ORed
// with the word's case bit at that place must equal the word's byte: an ASCII
// name matches its folded form without being lowered first. Names are short: a
// plain loop beats a general search that starts up for every name.
static bool holdsWord(std::string_view text, const std::string &word, const std::string &caseBits) {
  if (word.size() > text.size()) return false;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *wordBytes = reinterpret_cast<const unsigned char *>(word.data());
  const unsigned char *bits = reinterpret_cast<const unsigned char *>(caseBits.data());
  size_t length = word.size();
  size_t lastStart = text.size() - length;
  for (size_t start = 0; start <= lastStart; start++) {
    if ((bytes[start] | bits[0]) != wordBytes[0]) continue;
    size_t k = 1;
    while (k < length && (bytes[start + k] | bits[k]) == wordBytes[k]) k++;
    if (k == length) return true;
  }
  return false;
}

bool NameQuery::startsWithWords(std::string_view name) const {
  if (name.size() < phrase_.size()) return false;
  for (size_t i = 0; i < phrase_.size(); i++) {
    if ((static_cast<unsigned char>(name[i]) | phraseCaseBits_[i]) !=
        static_cast<unsigned char>(phrase_[i])) {
      return false;
    }
  }
  return true;
}

bool NameQuery::holdsEveryWord(std::string_view name) const {
  for (size_t i = 0; i < wordsLongestFirst_.size(); i++) {
    if (!holdsWord(name, wordsLongestFirst_[i], caseBits_[i])) return false;
  }
  return true;
}

NameRank NameQuery::rank(std::string_view foldedBase, std::string_view folded) const {
  if (!holdsEveryWord(folded)) return NameRank::kNone;
  if (foldedBase == phrase_) return NameRank::kExact;
  if (foldedBase.compare(0, phrase_.size(), phrase_) == 0) return NameRank::kStartsWith;
  return NameRank::kContains;
}

static int romanDigit(char c) {
  switch (c) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
  }
}

size_t namesakeBaseLength(std::string_view name, unsigned *numeral) {
  *numeral = 1;
  if (name.size() < 4 || name.back() != ')') return name.size();
  size_t open = name.rfind(" (");
  if (open == std::string_view::npos || open + 3 > name.size() - 1) return name.size();
  std::string_view digits = name.substr(open + 2, name.size() - 1 - (open + 2));
  unsigned value = 0;
  for (size_t i = 0; i < digits.size(); i++) {
    int digit = romanDigit(digits[i]);
    if (digit == 0) return name.size();
    int next = i + 1 < digits.size() ? romanDigit(digits[i + 1]) : 0;
    value = digit < next ? value - digit : value + digit;
  }
  *numeral = value;
  return open;
}

bool listingKeyOf(std::string_view name, int year, TextFolder *folder, std::string *foldedBase,
                  ListingKey *key, std::string *err) {
  unsigned numeral;
  if (!folder->fold(name.substr(0, namesakeBaseLength(name, &numeral)), foldedBase, err)) {
    return false;
  }
  normalizePunctuation(foldedBase);
  *key = {*foldedBase, numeral, year, name};
  return true;
}

namespace {

bool damagedRecord(const std::string &path, int32_t entry, std::string *err) {
  *err = path + ": the record of table entry " + std::to_string(entry) + " lies outside the file";
  return false;
}

// Whether `file` can be searched; false with `err` naming it when it did not
// open, is empty, too large for the format's 32-bit offsets, or not mapped.
bool searchable(const MovieData::File &file, std::string *err) {
  if (!file.opened()) {
    *err = file.path() + ": cannot be read";
  } else if (file.size() == 0 || file.size() > INT32_MAX) {
    *err = file.path() + (file.size() == 0 ? ": is empty" : ": is larger than 2 GiB");
  } else if (file.bytes(ByteOrder::kLittleEndian).size() == 0) {
    *err = file.path() + ": cannot be mapped";
  } else {
    return true;
  }
  return false;
}

// A match as it is weighed: views into the names and the ranker's scratch
// text, copied into a Candidate only when it is kept.
struct CandidateKey {
  NameRank rank;
  ListingKey listing;

  bool operator<(const CandidateKey &other) const {
    if (rank != other.rank) return rank < other.rank;
    return listing < other.listing;
  }
};

struct Candidate {
  NameRank rank;
  std::string foldedBase;
  unsigned numeral;
  int year;
  std::string_view name;

  explicit Candidate(const CandidateKey &key)
      : rank(key.rank),
        foldedBase(key.listing.foldedBase),
        numeral(key.listing.numeral),
        year(key.listing.year),
        name(key.listing.name) {}
  CandidateKey key() const { return {rank, {foldedBase, numeral, year, name}}; }
  bool operator<(const Candidate &other) const { return key() < other.key(); }
};

// Counts every match and keeps the best `limit`, never holding more than twice
// that many at a time.
class BestCandidates {
 public:
  explicit BestCandidates(size_t limit) : limit_(limit) {}

  // False when a match of `rank` can no longer be among the best: then it need
  // only be counted, with count(), and never weighed further.
  bool mightKeep(NameRank rank) const { return limit_ > 0 && rank <= worstKeptRank_; }

  void count() { total_++; }

  // Counts the match and keeps it unless `limit` better ones are kept already:
  // a query of a common word matches a hundred thousand names, nearly all of
  // them weighed against the worst kept and dropped.
  void add(const CandidateKey &key) {
    total_++;
    if (limit_ == 0 || (hasWorst_ && !(key < worst_.key()))) return;
    kept_.emplace_back(key);
    if (kept_.size() >= 2 * limit_) trim();
  }

  uint64_t total() const { return total_; }

  // The kept candidates, best first.
  std::vector<Candidate> best() {
    trim();
    std::sort(kept_.begin(), kept_.end());
    return kept_;
  }

 private:
  void trim() {
    if (kept_.size() <= limit_) return;
    std::nth_element(kept_.begin(), kept_.begin() + limit_, kept_.end());
    kept_.erase(kept_.begin() + limit_, kept_.end());
    worst_ = *std::max_element(kept_.begin(), kept_.end());
    hasWorst_ = true;
    worstKeptRank_ = worst_.rank;
  }

  size_t limit_;
  uint64_t total_ = 0;
  std::vector<Candidate> kept_;
  // Once `limit` are kept, a match no better than the worst of them cannot
  // enter, and one of a worse rank need not even be weighed.
  bool hasWorst_ = false;
  Candidate worst_{CandidateKey{NameRank::kNone, {{}, 0, 0, {}}}};
  NameRank worstKeptRank_ = NameRank::kNone;
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndianHost = true;
#else
constexpr bool kLittleEndianHost = false;
#endif

constexpr uint64_t kEveryByte(unsigned char value) { return 0x0101010101010101ull * value; }

// The high bit of each zero byte of `v`; a byte above a zero byte may be marked
// too, never one below the first zero.
uint64_t zeroBytes(uint64_t v) { return (v - kEveryByte(1)) & ~v & kEveryByte(0x80); }

// Marks the places in eight bytes where the first two bytes of a word may begin,
// case bits applied as in holdsWord.
class WordStartFilter {
 public:
  WordStartFilter(const std::string &word, const std::string &caseBits)
      : first_(kEveryByte(word[0])),
        firstBits_(kEveryByte(caseBits[0])),
        // A word of one byte: every second byte matches.
        second_(kEveryByte(word.size() > 1 ? word[1] : 0xff)),
        secondBits_(kEveryByte(word.size() > 1 ? caseBits[1] : 0xff)) {}

  // `chunk` holds the bytes from some place, `next` those from one place on.
  uint64_t places(uint64_t chunk, uint64_t next) const {
    return zeroBytes((chunk | firstBits_) ^ first_) & zeroBytes((next | secondBits_) ^ second_);
  }

 private:
  uint64_t first_, firstBits_, second_, secondBits_;
};

// Where a name ends, whether it is all ASCII, whether it may hold the filter's
// word as stored (false only when it surely does not), and whether it holds an
// apostrophe or a hyphen, which matching reads otherwise.
struct ScannedName {
  const unsigned char *nul;  // `end` when no NUL comes before it
  bool ascii;
  bool mayHoldWord;
  bool punctuated;
};

// Scans the name at `start` eight bytes at a time where it can: a search reads
// millions of names, and most hold neither the word's first two bytes nor a
// byte beyond ASCII.
ScannedName scanName(const unsigned char *start, const unsigned char *end,
                     const WordStartFilter &filter) {
  const unsigned char *p = start;
  uint64_t bits = 0, places = 0, punctuation = 0;
  if (kLittleEndianHost) {
    while (end - p >= 9) {
      uint64_t chunk, next;
      memcpy(&chunk, p, 8);
      memcpy(&next, p + 1, 8);
      uint64_t zeros = zeroBytes(chunk);
      // On a little-endian host the first byte is the lowest: the bits below
      // the first zero byte's mark are those of the bytes before it.
      uint64_t beforeNul = zeros == 0 ? ~uint64_t{0} : (zeros & -zeros) - 1;
      bits |= chunk & beforeNul;
      places |= filter.places(chunk, next) & beforeNul;
      punctuation |=
          (zeroBytes(chunk ^ kEveryByte('\'')) | zeroBytes(chunk ^ kEveryByte('-'))) & beforeNul;
      if (zeros != 0) {
        return {p + __builtin_ctzll(zeros) / 8, (bits & kEveryByte(0x80)) == 0, places != 0,
                punctuation != 0};
      }
      p += 8;
    }
  }
  for (; p < end && *p != 0; p++) {
    bits |= *p;
    punctuation |= *p == '\'' || *p == '-';
  }
  return {p, (bits & kEveryByte(0x80)) == 0, true, punctuation != 0};
}

// Ranks the record names of one data file by their table entries; `isMovieFile`
// tells whether a year byte follows each name. Only names beyond ASCII or with
// an apostrophe or a hyphen go through the folder, and only names that may hold
// the longest word are checked for every word.
class NameRanker {
 public:
  NameRanker(const DataBytes &bytes, const std::string &path, bool isMovieFile,
             const NameQuery &query, TextFolder *folder, BestCandidates *best)
      : path_(path),
        isMovieFile_(isMovieFile),
        query_(query),
        folder_(folder),
        best_(best),
        data_(bytes.at(0)),
        // A year byte, when there is one, must follow the NUL inside the file.
        end_(bytes.at(0) + bytes.size() - (isMovieFile ? 1 : 0)),
        order_(bytes.order()),
        filter_(query.longestWord(), query.longestWordCaseBits()) {}

  // Ranks the name of table entry `entry`, which the file's header count must
  // cover. False with `err` when its record lies outside the file or folding
  // fails.
  bool rank(int32_t entry, std::string *err) {
    int32_t offset = decodeOffset(data_ + 4 + int64_t{4} * entry, order_);
    if (offset < 0 || offset >= end_ - data_) return damagedRecord(path_, entry, err);
    const unsigned char *start = data_ + offset;
    ScannedName scanned = scanName(start, end_, filter_);
    const unsigned char *p = scanned.nul;
    if (p == end_) return damagedRecord(path_, entry, err);
    if (scanned.ascii && !scanned.punctuated && !scanned.mayHoldWord) return true;
    std::string_view name(reinterpret_cast<const char *>(start), p - start);
    // An ASCII name is matched as it is stored (see holdsWord).
    std::string_view foldedName = name;
    if (!scanned.ascii || scanned.punctuated) {
      if (!folder_->fold(name, &folded_, err)) return false;
      normalizePunctuation(&folded_);
      foldedName = folded_;
    }
    if (!query_.holdsEveryWord(foldedName)) return true;
    // Only a name that starts with the words can rank above kContains.
    if (!best_->mightKeep(query_.startsWithWords(foldedName) ? NameRank::kExact
                                                             : NameRank::kContains)) {
      best_->count();
      return true;
    }
    ListingKey listing;
    if (!listingKeyOf(name, isMovieFile_ ? yearOfYearByte(p[1]) : 0, folder_, &foldedBase_,
                      &listing, err)) {
      return false;
    }
    best_->add({query_.rank(listing.foldedBase, foldedName), listing});
    return true;
  }

 private:
  const std::string &path_;
  bool isMovieFile_;
  const NameQuery &query_;
  TextFolder *folder_;
  BestCandidates *best_;
  const unsigned char *data_;
  const unsigned char *end_;
  ByteOrder order_;
  WordStartFilter filter_;
  std::string folded_, foldedBase_;
};

// The file's header count, or -1 with `err` when it does not fit the file.
int32_t entryCount(const DataBytes &bytes, const std::string &path, std::string *err) {
  int32_t count;
  if (!bytes.readInt32(0, &count) || count < 0 || !bytes.holds(4, int64_t{4} * count)) {
    *err = path + ": its header count does not fit the file (damaged, or of the other byte order)";
    return -1;
  }
  return count;
}

// The name (and year, 0 for a performer) of table entry `entry`; false with
// `err` when its record lies outside the file.
bool nameAt(const DataBytes &bytes, const std::string &path, bool isMovieFile, int64_t entry,
            std::string_view *name, int *year, std::string *err) {
  int32_t offset;
  unsigned char yearByte = 0;
  DataFault fault;
  if (!decodeTableEntry(bytes, entry, &offset, &fault) ||
      !(isMovieFile ? decodeFilm(bytes, offset, name, &yearByte, &fault)
                    : decodeActorName(bytes, offset, name, &fault))) {
    return damagedRecord(path, static_cast<int32_t>(entry), err);
  }
  *year = isMovieFile ? yearOfYearByte(yearByte) : 0;
  return true;
}

// How a name is shown: a performer's name, or a film's title and " (year)".
std::string shownName(std::string_view name, int year, bool isMovieFile) {
  std::string shown(name);
  if (isMovieFile) shown += " (" + std::to_string(year) + ")";
  return shown;
}

// One data file and what the index says of its names.
struct IndexedFile {
  const NameIndex &index;
  const DataBytes &bytes;
  const std::string &path;
  bool isMovieFile;
};

// The first place in listing order, from `low`, whose name's folded base does
// not pass `before` (which every name before it passes, as listing order runs
// by folded base); false with `err` when a name cannot be read or folded.
template <typename Before>
bool firstPlaceNotBefore(const IndexedFile &file, TextFolder *folder, uint32_t low, Before before,
                         uint32_t *place, std::string *err) {
  uint32_t high = file.index.count(file.isMovieFile);
  std::string foldedBase;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    std::string_view name;
    int year;
    ListingKey key;
    if (!nameAt(file.bytes, file.path, file.isMovieFile,
                file.index.entryAt(file.isMovieFile, middle), &name, &year, err) ||
        !listingKeyOf(name, year, folder, &foldedBase, &key, err)) {
      return false;
    }
    if (before(key.foldedBase)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *place = low;
  return true;
}

// Lists the names at `places`, which hold every word of the query: the index
// keeps each kind in listing order, so the names whose folded base begins with
// the query's words (kExact, then kStartsWith) are one run of places, found
// by two binary searches, and every rank is in place order. Only the names
// shown are read.
bool listExactMatches(const IndexedFile &file, const NameQuery &query, TextFolder *folder,
                      size_t limit, const std::vector<uint32_t> &places, FoundNames *found,
                      std::string *err) {
  found->total = places.size();
  found->shown.clear();
  if (places.empty() || limit == 0) return true;
  const std::string &phrase = query.phrase();
  auto beginsWithPhrase = [&phrase](std::string_view base) {
    return base.compare(0, phrase.size(), phrase) == 0;
  };
  uint32_t first, end;
  if (!firstPlaceNotBefore(
          file, folder, 0, [&phrase](std::string_view base) { return base < phrase; }, &first,
          err) ||
      !firstPlaceNotBefore(file, folder, first, beginsWithPhrase, &end, err)) {
    return false;
  }
  auto starting = std::lower_bound(places.begin(), places.end(), first);
  auto after = std::lower_bound(starting, places.end(), end);
  // The run first, then the places before it and those after it.
  std::vector<uint32_t> shown;
  for (auto part : {std::make_pair(starting, after), std::make_pair(places.begin(), starting),
                    std::make_pair(after, places.end())}) {
    size_t taken = std::min<size_t>(limit - shown.size(), part.second - part.first);
    shown.insert(shown.end(), part.first, part.first + taken);
  }
  for (uint32_t place : shown) {
    std::string_view name;
    int year;
    if (!nameAt(file.bytes, file.path, file.isMovieFile,
                file.index.entryAt(file.isMovieFile, place), &name, &year, err)) {
      return false;
    }
    found->shown.push_back(shownName(name, year, file.isMovieFile));
  }
  return true;
}

// Searches one file: through the index's matches when `index` is given, by
// reading only the names shown when they are exact, else every name.
bool searchFile(const MovieData::File &file, ByteOrder order, bool isMovieFile,
                const NameQuery &query, TextFolder *folder, size_t limit, const NameIndex *index,
                const NameIndex::Matches &matches, FoundNames *found, std::string *err) {
  if (!searchable(file, err)) return false;
  DataBytes bytes = file.bytes(order);
  int32_t count = entryCount(bytes, file.path(), err);
  if (count < 0) return false;
  const std::vector<uint32_t> &places = isMovieFile ? matches.films : matches.performers;
  if (index != nullptr && matches.exact) {
    return listExactMatches({*index, bytes, file.path(), isMovieFile}, query, folder, limit, places,
                            found, err);
  }
  BestCandidates best(limit);
  NameRanker ranker(bytes, file.path(), isMovieFile, query, folder, &best);
  if (index != nullptr) {
    for (uint32_t place : places) {
      // The index's counts are the files' own: every place has an entry.
      int64_t entry = index->entryAt(isMovieFile, place);
      if (entry < 0 || entry >= count) return damagedRecord(file.path(), place, err);
      if (!ranker.rank(static_cast<int32_t>(entry), err)) return false;
    }
  } else {
    for (int32_t i = 0; i < count; i++) {
      if (!ranker.rank(i, err)) return false;
    }
  }
  found->total = best.total();
  found->shown.clear();
  for (const Candidate &candidate : best.best()) {
    found->shown.push_back(shownName(candidate.name, candidate.year, isMovieFile));
  }
  return true;
}

}  // namespace

bool searchNames(const std::string &dataDir, ByteOrder order, const NameQuery &query,
                 TextFolder *folder, size_t limit, NameSearchResult *result, std::string *err) {
  if (query.empty()) {
    *err = "the query has no words";
    return false;
  }
  // Both files are opened once, without waiting, before either is searched.
  MovieData data(dataDir, order);
  NameIndex index;
  NameIndex::Matches matches;
  const NameIndex *indexed =
      index.open(dataDir, data) && index.namesHolding(query.words(), &matches) ? &index : nullptr;
  return searchFile(data.actors(), order, false, query, folder, limit, indexed, matches,
                    &result->performers, err) &&
         searchFile(data.movies(), order, true, query, folder, limit, indexed, matches,
                    &result->films, err);
}
