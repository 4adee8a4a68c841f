#include "movies/castdb/name-index.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "movies/castdb/name-search.h"
#include "movies/castdb/word-tails.h"
#include "movies/records/agreement-stamp.h"
#include "support/regular-file.h"
#include "support/text-fold.h"

// The layout, every number four bytes in the folder's byte order: the text
// kMagic and the files' identity (agreement-stamp), a NUL and NULs up to a
// multiple of four; the counts of words, blob bytes, tails, postings,
// performers and films; then the words' blob positions and posting positions
// (one more than the words each, the last being the end), the tails' blob
// positions, the postings (a performer's place in listing order, or a film's
// with the top bit set), the performers' and the films' table entries in
// listing order, and the blob of words.

namespace {

const char kMagic[] = "castdb name index 2\n";
const uint32_t kFilmBit = 0x80000000u;
const size_t kNumCounts = 6;

// A word that most names hold is answered faster by reading every name than
// through the index: the index gives up on a word held by more than this share
// of all names (1 / kScanShare).
const uint64_t kScanShare = 4;

// The index in memory while it is built.
struct BuiltIndex {
  std::string blob;
  std::vector<uint32_t> wordStarts, postingStarts, tails, postings;
  std::vector<uint32_t> performerOrder, filmOrder;
  uint32_t numPerformers = 0, numFilms = 0;
};

// Collects the folded words of names and the entries that hold them.
class WordCollector {
 public:
  // Adds the words of `name`, the table entry `ref`; false with `problem` when
  // folding fails.
  bool add(std::string_view name, uint32_t ref, std::string *problem) {
    if (!folder_.fold(name, &folded_, problem)) return false;
    normalizePunctuation(&folded_);
    size_t start = 0;
    while (start < folded_.size()) {
      size_t end = folded_.find(' ', start);
      if (end == std::string::npos) end = folded_.size();
      if (end > start) {
        auto inserted = ids_.emplace(folded_.substr(start, end - start), ids_.size());
        pairs_.push_back(uint64_t{inserted.first->second} << 32 | ref);
      }
      start = end + 1;
    }
    return true;
  }

  // Lays the words out in sorted order with their postings and tails.
  void finish(BuiltIndex *index) {
    std::vector<const std::string *> words(ids_.size());
    for (const auto &word : ids_) words[word.second] = &word.first;
    std::vector<uint32_t> byText(words.size()), rank(words.size());
    for (uint32_t i = 0; i < byText.size(); i++) byText[i] = i;
    std::sort(byText.begin(), byText.end(),
              [&](uint32_t a, uint32_t b) { return *words[a] < *words[b]; });
    for (uint32_t i = 0; i < byText.size(); i++) rank[byText[i]] = i;
    for (uint32_t id : byText) {
      index->wordStarts.push_back(static_cast<uint32_t>(index->blob.size()));
      index->blob += *words[id];
      index->blob += '\0';
    }
    index->wordStarts.push_back(static_cast<uint32_t>(index->blob.size()));
    for (uint64_t &pair : pairs_) pair = uint64_t{rank[pair >> 32]} << 32 | (pair & 0xffffffffu);
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    size_t next = 0;
    for (uint32_t word = 0; word < byText.size(); word++) {
      index->postingStarts.push_back(static_cast<uint32_t>(index->postings.size()));
      for (; next < pairs_.size() && pairs_[next] >> 32 == word; next++) {
        index->postings.push_back(static_cast<uint32_t>(pairs_[next]));
      }
    }
    index->postingStarts.push_back(static_cast<uint32_t>(index->postings.size()));
    index->tails = sortedWordTails(index->blob, index->wordStarts);
  }

 private:
  TextFolder folder_;
  std::string folded_;
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<uint64_t> pairs_;  // word id in the high half, entry in the low
};

bool damaged(const std::string &path, std::string *problem) {
  *problem = "cannot index the names of " + path + ": a record lies outside the file";
  return false;
}

// A name of the file being indexed, with what places it in listing order.
struct ListedName {
  std::string foldedBase;
  unsigned numeral;
  int year;
  std::string_view name;
  uint32_t entry;

  ListingKey key() const { return {foldedBase, numeral, year, name}; }
};

// Adds the names of every table entry of `file`, a film file when `films`, by
// their places in listing order, and sets `order` to their table entries in
// that order.
bool collectNames(const MovieData::File &file, ByteOrder order, bool films,
                  WordCollector *collector, std::vector<uint32_t> *entriesInOrder, uint32_t *count,
                  std::string *problem) {
  DataBytes bytes = file.bytes(order);
  int32_t entries;
  DataFault fault;
  if (!decodeRecordCount(bytes, &entries, &fault)) return damaged(file.path(), problem);
  TextFolder folder;
  std::vector<ListedName> names(static_cast<size_t>(entries));
  for (int32_t i = 0; i < entries; i++) {
    int32_t offset;
    unsigned char yearByte = 0;
    ListedName &listed = names[i];
    if (!decodeTableEntry(bytes, i, &offset, &fault) ||
        !(films ? decodeFilm(bytes, offset, &listed.name, &yearByte, &fault)
                : decodeActorName(bytes, offset, &listed.name, &fault))) {
      return damaged(file.path(), problem);
    }
    ListingKey key;
    if (!listingKeyOf(listed.name, films ? yearOfYearByte(yearByte) : 0, &folder,
                      &listed.foldedBase, &key, problem)) {
      return false;
    }
    listed.numeral = key.numeral;
    listed.year = key.year;
    listed.entry = static_cast<uint32_t>(i);
  }
  std::sort(names.begin(), names.end(),
            [](const ListedName &a, const ListedName &b) { return a.key() < b.key(); });
  entriesInOrder->clear();
  for (uint32_t place = 0; place < names.size(); place++) {
    if (!collector->add(names[place].name, place | (films ? kFilmBit : 0), problem)) return false;
    entriesInOrder->push_back(names[place].entry);
  }
  *count = static_cast<uint32_t>(entries);
  return true;
}

bool buildIndex(const std::string &folder, BuiltIndex *index, std::string *problem) {
  MovieData data(folder, ByteOrder::kLittleEndian);
  if (!data.usable(problem)) return false;
  WordCollector collector;
  if (!collectNames(data.actors(), data.order(), false, &collector, &index->performerOrder,
                    &index->numPerformers, problem) ||
      !collectNames(data.movies(), data.order(), true, &collector, &index->filmOrder,
                    &index->numFilms, problem)) {
    return false;
  }
  collector.finish(index);
  return true;
}

void appendNumbers(const std::vector<uint32_t> &numbers, ByteOrder order, std::string *out) {
  size_t at = out->size();
  out->resize(at + 4 * numbers.size());
  for (uint32_t number : numbers) {
    encodeInteger(number, 4, order, reinterpret_cast<unsigned char *>(&(*out)[at]));
    at += 4;
  }
}

// The text that opens the index of files of these statuses, NULs included.
std::string headerFor(const struct stat &actors, const struct stat &movies) {
  std::string header = kMagic + dataFilesIdentity(actors, movies);
  header.append(4 - header.size() % 4, '\0');
  return header;
}

bool failed(const std::string &what, std::string *problem) {
  *problem = what + ": " + strerror(errno);
  return false;
}

// Writes the index for <folder>'s files aside, gives it a modification time in
// a later tick than the files' last change (waiting a few milliseconds if need
// be) and renames it into place.
bool writeIndex(const std::string &folder, ByteOrder order, const BuiltIndex &index,
                std::string *problem) {
  struct stat actors, movies;
  if (stat((folder + "/actordata").c_str(), &actors) != 0 ||
      stat((folder + "/moviedata").c_str(), &movies) != 0) {
    return failed("cannot look at the data files in " + folder, problem);
  }
  std::string bytes = headerFor(actors, movies);
  appendNumbers(
      {static_cast<uint32_t>(index.wordStarts.size() - 1), static_cast<uint32_t>(index.blob.size()),
       static_cast<uint32_t>(index.tails.size()), static_cast<uint32_t>(index.postings.size()),
       index.numPerformers, index.numFilms},
      order, &bytes);
  for (const std::vector<uint32_t> *part :
       {&index.wordStarts, &index.postingStarts, &index.tails, &index.postings,
        &index.performerOrder, &index.filmOrder}) {
    appendNumbers(*part, order, &bytes);
  }
  bytes += index.blob;

  const std::string path = folder + "/" + kNameIndexName, temporary = path + ".new";
  unlink(temporary.c_str());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return failed("cannot write " + temporary, problem);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  struct stat written;
  ok = ok && fstat(fd, &written) == 0;
  bool later = ok && writtenAfterDataFiles(written.st_mtim, actors, movies);
  // A tick is a few milliseconds; a clock that does not move in a second is
  // given up on, and find then reads every name.
  for (int attempt = 0; ok && !later && attempt < 500; attempt++) {
    const struct timespec kWait = {0, 2000000};
    nanosleep(&kWait, nullptr);
    ok = futimens(fd, nullptr) == 0 && fstat(fd, &written) == 0;
    later = ok && writtenAfterDataFiles(written.st_mtim, actors, movies);
  }
  ok = close(fd) == 0 && ok;
  if (ok && !later) {
    unlink(temporary.c_str());
    unlink(path.c_str());
    return true;
  }
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    failed("cannot write " + path, problem);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writeNameIndexes(const std::string &root, std::string *problem) {
  BuiltIndex index;
  if (!buildIndex(root + "/" + byteOrderFolder(ByteOrder::kLittleEndian), &index, problem)) {
    return false;
  }
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    if (!writeIndex(root + "/" + byteOrderFolder(order), order, index, problem)) return false;
  }
  return true;
}

NameIndex::~NameIndex() {
  if (map_ != nullptr) munmap(const_cast<unsigned char *>(map_), mapBytes_);
}

bool NameIndex::open(const std::string &folder, const MovieData &data) {
  struct stat actors, movies, status;
  if (map_ != nullptr || !data.opened() || fstat(data.actors().fd(), &actors) != 0 ||
      fstat(data.movies().fd(), &movies) != 0) {
    return false;
  }
  int fd;
  std::string err;
  if (!openRegularFile(folder + "/" + kNameIndexName, &fd, &err)) return false;
  bool ok = fstat(fd, &status) == 0 && status.st_size > 0 &&
            static_cast<uint64_t>(status.st_size) <= SIZE_MAX;
  void *map = ok ? mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                 : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) return false;
  map_ = static_cast<const unsigned char *>(map);
  mapBytes_ = static_cast<size_t>(status.st_size);
  order_ = data.order();

  std::string header = headerFor(actors, movies);
  if (mapBytes_ < header.size() + 4 * kNumCounts ||
      memcmp(map_, header.data(), header.size()) != 0 ||
      !writtenAfterDataFiles(status.st_mtim, actors, movies)) {
    return false;
  }
  const unsigned char *counts = map_ + header.size();
  numWords_ = decodeUnsigned(counts, 4, order_);
  blobBytes_ = decodeUnsigned(counts + 4, 4, order_);
  numTails_ = decodeUnsigned(counts + 8, 4, order_);
  numPostings_ = decodeUnsigned(counts + 12, 4, order_);
  numPerformers_ = decodeUnsigned(counts + 16, 4, order_);
  numFilms_ = decodeUnsigned(counts + 20, 4, order_);
  uint64_t expected = header.size() + 4 * kNumCounts + 8 * (uint64_t{numWords_} + 1) +
                      4 * (uint64_t{numTails_} + numPostings_ + numPerformers_ + numFilms_) +
                      blobBytes_;
  int32_t performers, films;
  if (expected != mapBytes_ || !data.actors().bytes(order_).readInt32(0, &performers) ||
      !data.movies().bytes(order_).readInt32(0, &films) ||
      static_cast<int64_t>(numPerformers_) != performers ||
      static_cast<int64_t>(numFilms_) != films || (blobBytes_ > 0 && map_[mapBytes_ - 1] != 0)) {
    return false;
  }
  wordStarts_ = counts + 4 * kNumCounts;
  postingStarts_ = wordStarts_ + 4 * (size_t{numWords_} + 1);
  tails_ = postingStarts_ + 4 * (size_t{numWords_} + 1);
  postings_ = tails_ + 4 * size_t{numTails_};
  performerOrder_ = postings_ + 4 * size_t{numPostings_};
  filmOrder_ = performerOrder_ + 4 * size_t{numPerformers_};
  blob_ = filmOrder_ + 4 * size_t{numFilms_};
  return true;
}

// The index's parts, as numberAt() numbers them.
enum Part { kWordStarts, kPostingStarts, kTails, kPostings, kPerformerOrder, kFilmOrder };

uint32_t NameIndex::numberAt(int part, uint32_t index) const {
  const unsigned char *parts[] = {wordStarts_, postingStarts_,  tails_,
                                  postings_,   performerOrder_, filmOrder_};
  return decodeUnsigned(parts[part] + 4 * size_t{index}, 4, order_);
}

std::string_view NameIndex::tail(uint32_t blobPosition) const {
  if (blobPosition >= blobBytes_) return {};
  const char *start = reinterpret_cast<const char *>(blob_) + blobPosition;
  return std::string_view(start, strlen(start));
}

bool NameIndex::wordsHolding(const std::string &query, std::vector<uint32_t> *words) const {
  // The tails that start with the word stand together in sorted order.
  uint32_t low = 0, high = numTails_;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (tail(numberAt(kTails, middle)) < query) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  uint32_t first = low;
  high = numTails_;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (tail(numberAt(kTails, middle)).compare(0, query.size(), query) == 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  uint64_t names = uint64_t{numPerformers_} + numFilms_;
  if (low - first > names / kScanShare) return false;
  words->clear();
  for (uint32_t i = first; i < low; i++) {
    uint32_t position = numberAt(kTails, i);
    // The word whose blob span holds the tail: the last that starts at or before it.
    uint32_t wordLow = 0, wordHigh = numWords_;
    while (wordLow < wordHigh) {
      uint32_t middle = wordLow + (wordHigh - wordLow) / 2;
      if (numberAt(kWordStarts, middle + 1) <= position) {
        wordLow = middle + 1;
      } else {
        wordHigh = middle;
      }
    }
    if (wordLow >= numWords_) return false;
    words->push_back(wordLow);
  }
  std::sort(words->begin(), words->end());
  words->erase(std::unique(words->begin(), words->end()), words->end());
  return true;
}

// A word held by more names than a share of all is counted, never gathered.
NameIndex::Places NameIndex::placesHolding(const std::vector<uint32_t> &words, uint64_t most,
                                           std::vector<uint32_t> *refs) const {
  refs->clear();
  size_t total = 0;
  for (uint32_t w : words) {
    uint32_t start = numberAt(kPostingStarts, w), end = numberAt(kPostingStarts, w + 1);
    if (start > end || end > numPostings_) return Places::kDamaged;
    total += end - start;
  }
  if (total > most) return Places::kTooMany;
  // Fresh memory costs a page fault a page: it is asked for once.
  refs->reserve(total);
  for (uint32_t w : words) {
    uint32_t end = numberAt(kPostingStarts, w + 1);
    for (uint32_t p = numberAt(kPostingStarts, w); p < end; p++) {
      refs->push_back(numberAt(kPostings, p));
    }
  }
  std::sort(refs->begin(), refs->end());
  refs->erase(std::unique(refs->begin(), refs->end()), refs->end());
  return Places::kGathered;
}

bool NameIndex::namesHolding(const std::vector<std::string> &queryWords, Matches *matches) const {
  if (map_ == nullptr || queryWords.empty()) return false;
  uint64_t names = uint64_t{numPerformers_} + numFilms_;
  // Each word's places; a word that most names hold is left for the caller's check.
  std::vector<std::vector<uint32_t>> held;
  std::vector<uint32_t> words, refs;
  matches->exact = true;
  for (const std::string &queryWord : queryWords) {
    if (!wordsHolding(queryWord, &words)) {
      matches->exact = false;
      continue;
    }
    Places places = placesHolding(words, names / kScanShare, &refs);
    if (places == Places::kDamaged) return false;
    if (places == Places::kTooMany) {
      matches->exact = false;
      continue;
    }
    held.push_back(std::move(refs));
    refs.clear();
  }
  if (held.empty()) return false;
  // The fewest places first: each intersection is at most that long.
  std::sort(held.begin(), held.end(),
            [](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
              return a.size() < b.size();
            });
  refs = std::move(held[0]);
  for (size_t i = 1; i < held.size(); i++) {
    std::vector<uint32_t> both;
    std::set_intersection(refs.begin(), refs.end(), held[i].begin(), held[i].end(),
                          std::back_inserter(both));
    refs.swap(both);
  }
  // Ascending, the performers' places come first, then the films' with their bit.
  auto firstFilm = std::lower_bound(refs.begin(), refs.end(), kFilmBit);
  matches->films.assign(firstFilm, refs.end());
  for (uint32_t &place : matches->films) place &= ~kFilmBit;
  refs.erase(firstFilm, refs.end());
  matches->performers.swap(refs);
  return (matches->performers.empty() || matches->performers.back() < numPerformers_) &&
         (matches->films.empty() || matches->films.back() < numFilms_);
}

int64_t NameIndex::entryAt(bool films, uint32_t place) const {
  if (map_ == nullptr || place >= count(films)) return -1;
  return numberAt(films ? kFilmOrder : kPerformerOrder, place);
}
