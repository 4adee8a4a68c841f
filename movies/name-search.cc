/*
 * Finds the performer and film names in the two data files that hold every word of a query,
 * folding both sides the same way. NameQuery folds and splits the typed words once. For each file,
 * searchFile maps it, and rankNames folds each record name, drops any name that lacks a word, and
 * gives the rest to BestCandidates with a rank, a folded base name, a namesake numeral and a year.
 * BestCandidates counts every match and keeps the best few, which are sorted and written out as
 * text, films with their year.
 */
#include "movies/name-search.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Each word is folded and then split at blanks, and only non-empty pieces are kept; phrase_ is
// those pieces joined by single spaces, so "  Ann   Lo " gives the words "ann" and "lo" and the
// phrase "ann lo".
NameQuery::NameQuery(const std::vector<std::string> &words, NameFolder *folder) {
  std::string folded;
  for (const std::string &word : words) {
    folder->fold(word, &folded);
    // A word typed with blanks inside ("evander quilford" as one argument)
    // counts as the words it holds.
    size_t start = 0;
    while (start < folded.size()) {
      size_t end = folded.find(' ', start);
      if (end == std::string::npos) end = folded.size();
      if (end > start) words_.push_back(folded.substr(start, end - start));
      // Moving past the blank means two blanks in a row give an empty piece, which the check above
      // drops.
      start = end + 1;
    }
  }
  for (const std::string &word : words_) {
    if (!phrase_.empty()) phrase_ += ' ';
    phrase_ += word;
  }
}

// A name matches only when every word occurs somewhere in `folded`. The rank then compares the
// whole phrase with the folded base name, the name without its namesake numeral.
NameRank NameQuery::rank(std::string_view foldedBase, std::string_view folded) const {
  for (const std::string &word : words_) {
    if (folded.find(word) == std::string_view::npos) return NameRank::kNone;
  }
  if (foldedBase == phrase_) return NameRank::kExact;
  // A base shorter than the phrase compares unequal here, so it cannot rank as starting with it.
  if (foldedBase.compare(0, phrase_.size(), phrase_) == 0) return NameRank::kStartsWith;
  return NameRank::kContains;
}

static int romanDigit(char c) {
  switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
  }
}

// Splits a trailing namesake numeral such as " (IV)" from a name: it returns the length before it
// and sets *numeral to its value, or returns the whole length with *numeral at 1. A digit is
// subtracted when a larger one follows and added otherwise, so "IV" gives -1 + 5 = 4 and "XIV"
// gives 10 - 1 + 5 = 14.
size_t namesakeBaseLength(std::string_view name, unsigned *numeral) {
  *numeral = 1;
  // " (I)" is the shortest ending that can hold a numeral, four bytes.
  if (name.size() < 4 || name.back() != ')') return name.size();
  size_t open = name.rfind(" (");
  // This refuses an empty numeral: for "A ()" the size is 4 and open is 1, so 4 > 3, while "A (I)"
  // gives 4 > 4, which passes.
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

// One data file mapped read-only for the length of a search.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;

  // Maps `path` whole; false with `err` when it cannot be opened, is empty, or is
  // too large for the format's 32-bit offsets.
  bool map(const std::string &path, std::string *err) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (fd >= 0) close(fd);
      *err = path + ": cannot be read";
      return false;
    }
    // Offsets in the file are 32-bit, so a larger file is refused, and the size can then be
    // narrowed to uint32_t in bytes().
    if (status.st_size == 0 || status.st_size > INT32_MAX) {
      close(fd);
      *err = path + (status.st_size == 0 ? ": is empty" : ": is larger than 2 GiB");
      return false;
    }
    size_ = static_cast<size_t>(status.st_size);
    void *data = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (data == MAP_FAILED) {
      *err = path + ": cannot be mapped";
      return false;
    }
    data_ = data;
    return true;
  }

  DataBytes bytes(ByteOrder order) const {
    return DataBytes(static_cast<const unsigned char *>(data_), static_cast<uint32_t>(size_),
                     order);
  }

 private:
  void *data_ = nullptr;
  size_t size_ = 0;
};

// Names are ordered as folded, so that "Évander" stands beside "Evander", then by
// numeral, so that namesakes follow each other in number order.
struct Candidate {
  NameRank rank;
  std::string foldedBase;
  unsigned numeral;
  int year;
  std::string_view name;

  // Lower rank values sort first. The year and then the full name break any remaining ties, so no
  // two distinct candidates compare equal.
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

  // Every add is counted, even when the limit is 0. Candidates pile up to twice the limit and are
  // then cut back: with a limit of 10, the list trims at 20 down to 10, one linear trim per ten
  // additions.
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
    // Puts the limit_ best candidates first, in no set order, so the rest can be dropped.
    std::nth_element(kept_.begin(), kept_.begin() + limit_, kept_.end());
    kept_.resize(limit_);
  }

  size_t limit_;
  uint64_t total_ = 0;
  std::vector<Candidate> kept_;
};

// Ranks every record name of one data file; `isMovieFile` tells whether a year
// byte follows each name. False with `err` when the file's names lie outside it.
bool rankNames(const MappedFile &file, const std::string &path, ByteOrder order,
               bool isMovieFile, const NameQuery &query, NameFolder *folder,
               BestCandidates *best, std::string *err) {
  DataBytes bytes = file.bytes(order);
  int32_t count;
  // The header is a count followed by that many 32-bit offsets. The table's size is computed in 64
  // bits so that a large count cannot overflow.
  if (!bytes.readInt32(0, &count) || count < 0 || !bytes.holds(4, int64_t{4} * count)) {
    *err = path + ": its header count does not fit the file (damaged, or of the other byte order)";
    return false;
  }
  std::string folded, foldedBase;
  for (int32_t i = 0; i < count; i++) {
    int32_t offset;
    std::string_view name;
    unsigned char yearByte = 0;
    // The table's bounds were checked with the header, so this read is not tested again.
    bytes.readInt32(4 + int64_t{4} * i, &offset);
    // In a movie file the year byte follows the name, at name.size() + 1 past the record's start.
    if (!bytes.readText(offset, &name) ||
        (isMovieFile && !bytes.readByte(int64_t{offset} + name.size() + 1, &yearByte))) {
      *err = path + ": the record of table entry " + std::to_string(i) + " lies outside the file";
      return false;
    }
    folder->fold(name, &folded);
    // The word test runs on the whole folded name first, so only names that pass are split and
    // folded again.
    if (query.rank(folded, folded) == NameRank::kNone) continue;
    unsigned numeral;
    std::string_view base = name.substr(0, namesakeBaseLength(name, &numeral));
    folder->fold(base, &foldedBase);
    int year = isMovieFile ? yearOfYearByte(yearByte) : 0;
    // The words were matched against the whole name but the phrase is compared with the base, so
    // "Ann Lo (II)" ranks kExact for the query "ann lo".
    best->add({query.rank(foldedBase, folded), foldedBase, numeral, year, name});
  }
  return true;
}

// `found` is filled only once the whole file has been read; on failure it is left as it was.
bool searchFile(const std::string &path, ByteOrder order, bool isMovieFile,
                const NameQuery &query, NameFolder *folder, size_t limit, FoundNames *found,
                std::string *err) {
  MappedFile file;
  if (!file.map(path, err)) return false;
  BestCandidates best(limit);
  if (!rankNames(file, path, order, isMovieFile, query, folder, &best, err)) return false;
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

// Performers are searched first, and && stops at the first file that fails, so `err` then names
// that file and the films are not searched.
bool searchNames(const std::string &dataDir, ByteOrder order, const NameQuery &query,
                 NameFolder *folder, size_t limit, NameSearchResult *result, std::string *err) {
  return searchFile(dataDir + "/actordata", order, false, query, folder, limit,
                    &result->performers, err) &&
         searchFile(dataDir + "/moviedata", order, true, query, folder, limit, &result->films,
                    err);
}
