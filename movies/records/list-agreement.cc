#include "movies/records/list-agreement.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A keyed hash of a (performer, film) pair: one wide multiply, folded. The keys
// are drawn afresh for each check, so that a data file cannot be laid out to
// make two differing sets of pairs sum alike.
struct PairHash {
  uint64_t mask, multiplier;
  uint64_t operator()(uint64_t pair) const {
    unsigned __int128 product = static_cast<unsigned __int128>(pair ^ mask) * multiplier;
    return static_cast<uint64_t>(product >> 64) ^ static_cast<uint64_t>(product);
  }
};

// Keys the data cannot foresee; without a source of randomness, fixed ones.
PairHash freshHash() {
  uint64_t keys[2] = {0x9e3779b97f4a7c15, 0xbf58476d1ce4e5b9};
  if (getentropy(keys, sizeof keys) != 0) {
    keys[0] = 0x9e3779b97f4a7c15;
    keys[1] = 0xbf58476d1ce4e5b9;
  }
  return {keys[0], keys[1] | 1};
}

// The pairs of one side of the links: how many, and the sum of their hashes.
struct PairSum {
  uint64_t count = 0, hashes = 0;
  void add(const PairSum &other) {
    count += other.count;
    hashes += other.hashes;
  }
};

// The high bit of each byte of the word that is not NUL, exactly: no carry
// crosses a byte.
uint64_t nonNulBytes(uint64_t word) {
  const uint64_t kLow = 0x7f7f7f7f7f7f7f7f;
  return (((word & kLow) + kLow) | word) & ~kLow;
}

uint64_t nulBytes(uint64_t word) { return nonNulBytes(word) ^ 0x8080808080808080; }

// The high bit of each byte in which the words differ.
uint64_t differingBytes(uint64_t a, uint64_t b) { return nonNulBytes(a ^ b); }

// The place of the first byte marked in four words read in memory order, or 32.
// Without branches: the records are many and their names of all lengths.
uint32_t firstMarked(const uint64_t (&marks)[4]) {
  auto place = [](uint64_t word) {
    uint64_t inMemoryOrder =
        __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? __builtin_bswap64(word) : word;
    return static_cast<uint32_t>(__builtin_ctzll(inMemoryOrder)) / 8;
  };
  uint32_t found = marks[3] ? 24 + place(marks[3]) : 32;
  found = marks[2] ? 16 + place(marks[2]) : found;
  found = marks[1] ? 8 + place(marks[1]) : found;
  return marks[0] ? place(marks[0]) : found;
}

// Reads the records of one table in table order and sums the pairs of their
// lists. Where the records lie in that order, as castdb lays them out, the
// pass runs through the file once.
class TableWalk {
 public:
  // `keyBytes`: what follows a key's NUL and belongs to the key (the year byte
  // of a title). `recordFirst`: whether a pair is (record, entry), as for
  // performers, or (entry, record), as for films.
  TableWalk(const DataBytes &file, uint32_t keyBytes, bool recordFirst, PairHash hash)
      : file_(file), keyBytes_(keyBytes), recordFirst_(recordFirst), hash_(hash) {}

  // Walks the entries from `begin` to before `end` (the one before `begin`
  // too, for its key) and adds their pairs to `sum`; false on any doubt.
  bool sumPairs(int32_t begin, int32_t end, PairSum *sum) {
    if (begin > 0 && !next(begin - 1)) return false;
    PairSum pairs;
    for (int32_t i = begin; i < end; i++) {
      if (!next(i)) return false;
      const uint64_t record = static_cast<uint32_t>(offset_);
      const int shift = recordFirst_ ? 0 : 32;
      const uint64_t self = recordFirst_ ? record << 32 : record;
      const unsigned char *list = file_.at(offset_ + listPosition_);
      pairs.count += static_cast<uint64_t>(entries_);
      int32_t j = 0;
      if (entries_ <= 4 && file_.holds(offset_ + listPosition_, 16)) {
        // Most performers have a few films: four entries read whatever the
        // count, those beyond it weighing nothing, spare the branches.
        for (int32_t k = 0; k < 4; k++) {
          uint64_t entry = static_cast<uint32_t>(offsetAt(list + 4 * k));
          uint64_t hash = hash_(self | entry << shift);
          pairs.hashes += k < entries_ ? hash : 0;
        }
        j = entries_;
      }
      for (; j < entries_; j++) {
        uint64_t entry = static_cast<uint32_t>(offsetAt(list + 4 * j));
        pairs.hashes += hash_(self | entry << shift);
      }
    }
    sum->add(pairs);
    return true;
  }

 private:
  static int32_t offsetAt(const unsigned char *bytes) {
    return static_cast<int32_t>(decodeUnsigned(bytes, 4, kDataByteOrder));
  }

  // Decodes table entry `index` after the previous one: true when it is an
  // aligned record inside the file with a key after the previous key. Inlined
  // into the loop: it runs once per record.
  __attribute__((always_inline)) bool next(int32_t index) {
    int32_t offset = offsetAt(file_.at(4 + int64_t{4} * index));
    if (offset < 0 || offset % 4 != 0 || static_cast<uint32_t>(offset) >= file_.size()) {
      return false;
    }
    const unsigned char *key = file_.at(offset);
    uint64_t words[4] = {0, 0, 0, 0};
    uint32_t textLength = 32;
    bool wordsRead = file_.holds(offset, sizeof words);
    if (wordsRead) {
      memcpy(words, key, sizeof words);
      textLength = firstMarked(
          {nulBytes(words[0]), nulBytes(words[1]), nulBytes(words[2]), nulBytes(words[3])});
    }
    if (textLength == 32) {
      const void *nul = memchr(key, '\0', file_.size() - offset);
      if (nul == nullptr) return false;
      textLength = static_cast<uint32_t>(static_cast<const unsigned char *>(nul) - key);
      wordsRead = false;
    }
    uint32_t keyLength = textLength + 1 + keyBytes_;
    RecordLayout layout = layoutAfter(keyLength);
    if (!file_.holds(offset, layout.listPosition)) return false;
    if (key_ != nullptr && !rises(key, keyLength, wordsRead ? words : nullptr)) return false;
    int16_t storedCount =
        static_cast<int16_t>(decodeUnsigned(key + layout.countPosition, 2, kDataByteOrder));
    entries_ = storedCount < 0 ? 0 : storedCount;
    if (!file_.holds(int64_t{offset} + layout.listPosition, int64_t{4} * entries_)) return false;
    offset_ = offset;
    key_ = key;
    keyLength_ = keyLength;
    listPosition_ = layout.listPosition;
    wordsRead_ = wordsRead;
    return true;
  }

  // Whether `key`, whose first 32 bytes are `words` unless null, sorts after the previous key, as
  // the lookups compare keys: texts byte by byte, a text before the longer ones it begins, and on
  // equal titles the years, as signed bytes.
  bool rises(const unsigned char *key, uint32_t keyLength, const uint64_t *words) const {
    uint32_t compared = std::min(keyLength_, keyLength) - keyBytes_;  // the shorter's NUL too
    int order;
    if (words != nullptr && wordsRead_ && compared <= 32) {
      uint64_t before[4];
      memcpy(before, key_, sizeof before);
      uint32_t differing =
          firstMarked({differingBytes(before[0], words[0]), differingBytes(before[1], words[1]),
                       differingBytes(before[2], words[2]), differingBytes(before[3], words[3])});
      order = differing >= compared ? 0 : key_[differing] < key[differing] ? -1 : 1;
    } else {
      order = memcmp(key_, key, compared);
    }
    if (order == 0 && keyBytes_ == 1 && keyLength_ == keyLength) {
      order = static_cast<signed char>(key_[keyLength - 1]) -
              static_cast<signed char>(key[keyLength - 1]);
    }
    return order < 0 || (order == 0 && keyLength_ < keyLength);
  }

  const DataBytes &file_;
  const uint32_t keyBytes_;
  const bool recordFirst_;
  const PairHash hash_;
  // The entry decoded last.
  int32_t offset_ = -1;
  const unsigned char *key_ = nullptr;
  uint32_t keyLength_ = 0, listPosition_ = 0;
  int32_t entries_ = 0;
  bool wordsRead_ = false;  // whether 32 bytes from key_ lie inside the file
};

// One thread's share, half of each table's entries, and what it found.
struct Share {
  const DataBytes *actors, *movies;
  PairHash hash;
  int32_t actorsBegin, actorsEnd, moviesBegin, moviesEnd;
  PairSum credited, cast;
  bool agree;
};

void *sumShare(void *work) {
  Share *share = static_cast<Share *>(work);
  share->agree = TableWalk(*share->actors, 0, true, share->hash)
                     .sumPairs(share->actorsBegin, share->actorsEnd, &share->credited) &&
                 TableWalk(*share->movies, 1, false, share->hash)
                     .sumPairs(share->moviesBegin, share->moviesEnd, &share->cast);
  return nullptr;
}

}  // namespace

bool listsAgree(const DataBytes &actors, const DataBytes &movies) {
  int32_t actorCount, movieCount;
  DataFault fault;
  if (!decodeRecordCount(actors, &actorCount, &fault) ||
      !decodeRecordCount(movies, &movieCount, &fault)) {
    return false;
  }
  const PairHash hash = freshHash();
  Share first = {&actors, &movies, hash, 0, actorCount / 2, 0, movieCount / 2, {}, {}, false};
  Share second = {&actors,    &movies, hash, actorCount / 2, actorCount, movieCount / 2,
                  movieCount, {},      {},   false};
  // The pass is bound by reading the files: on large files two threads read
  // them in about half the time. Without a second thread, this one does it all.
  const uint64_t kBytesWorthAThread = uint64_t{1} << 22;
  pthread_t helper;
  bool helped = uint64_t{actors.size()} + movies.size() >= kBytesWorthAThread &&
                pthread_create(&helper, nullptr, sumShare, &second) == 0;
  sumShare(&first);
  if (helped) {
    pthread_join(helper, nullptr);
  } else {
    sumShare(&second);
  }
  first.credited.add(second.credited);
  first.cast.add(second.cast);
  return first.agree && second.agree && first.credited.count == first.cast.count &&
         first.credited.hashes == first.cast.hashes;
}
