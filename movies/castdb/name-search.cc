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

// Names are ordered as folded, so that "Évander" stands beside "Evander", then by
// numeral, so that namesakes follow each other in number order.
struct Candidate {
  NameRank rank;
  std::string foldedBase;
  unsigned numeral;
  int year;
  std::string_view name;

  bool operator<(const Candidate &other) const {
    if (rank != other.rank) return rank < other.rank;
    if (foldedBase != other.foldedBase) return foldedBase < other.foldedBase;
    if (numeral != other.numeral) return numeral < other.numeral;
    if (year != other.year) return year < other.year;
    return name < other.name;
  }
};

// Counts every match and keeps the best `limit`, never holding more than twice
// that many at a time.
class BestCandidates {
 public:
  explicit BestCandidates(size_t limit) : limit_(limit) {}

  // False when a match of `rank` can no longer be among the best: then it need
  // only be counted, with count(), and never made into a Candidate.
  bool mightKeep(NameRank rank) const { return limit_ > 0 && rank <= worstKeptRank_; }

  void count() { total_++; }

  void add(const Candidate &candidate) {
    total_++;
    if (limit_ == 0) return;
    kept_.push_back(candidate);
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
    kept_.resize(limit_);
    worstKeptRank_ = NameRank::kExact;
    for (const Candidate &candidate : kept_)
      worstKeptRank_ = std::max(worstKeptRank_, candidate.rank);
  }

  size_t limit_;
  uint64_t total_ = 0;
  std::vector<Candidate> kept_;
  // Once `limit` are kept, a match of a worse rank than every one kept cannot
  // enter: a query of one common letter matches most names.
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
    unsigned numeral;
    std::string_view base = name.substr(0, namesakeBaseLength(name, &numeral));
    if (!folder_->fold(base, &foldedBase_, err)) return false;
    normalizePunctuation(&foldedBase_);
    int year = isMovieFile_ ? yearOfYearByte(p[1]) : 0;
    best_->add({query_.rank(foldedBase_, foldedName), foldedBase_, numeral, year, name});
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

// Searches one file: the table entries `entries` when the index gave them
// (`indexed`), else every entry.
bool searchFile(const MovieData::File &file, ByteOrder order, bool isMovieFile,
                const NameQuery &query, TextFolder *folder, size_t limit, bool indexed,
                const std::vector<uint32_t> &entries, FoundNames *found, std::string *err) {
  if (!searchable(file, err)) return false;
  DataBytes bytes = file.bytes(order);
  int32_t count = entryCount(bytes, file.path(), err);
  if (count < 0) return false;
  BestCandidates best(limit);
  NameRanker ranker(bytes, file.path(), isMovieFile, query, folder, &best);
  if (indexed) {
    for (uint32_t entry : entries) {
      // An index that names an entry beyond the file is of no use.
      if (entry >= static_cast<uint32_t>(count)) return damagedRecord(file.path(), entry, err);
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
    std::string shown(candidate.name);
    if (isMovieFile) shown += " (" + std::to_string(candidate.year) + ")";
    found->shown.push_back(shown);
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
  NameIndex::Entries entries;
  bool indexed = index.open(dataDir, data) && index.entriesHolding(query.words(), &entries);
  return searchFile(data.actors(), order, false, query, folder, limit, indexed, entries.performers,
                    &result->performers, err) &&
         searchFile(data.movies(), order, true, query, folder, limit, indexed, entries.films,
                    &result->films, err);
}
