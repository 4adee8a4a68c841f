#include "movies/records/list-agreement.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The pairs of each side of the links are told by their count and by the
// product, modulo the prime p = 2^61 - 1, of (r - x) over their pairs, for a
// key r drawn afresh for each check and x = (a / 4) * 2^30 + m / 4 for the pair
// of performer record a and film record m. Records start at multiples of 4
// below 2^32 (a list entry that does not counts as doubt), so distinct pairs
// give distinct x, all below p. Two multisets of n pairs each then give monic
// polynomials in r of degree n, equal only when the multisets are; if they
// differ, their difference has degree below n and so fewer than n roots. Lists
// that differ thus pass with a chance below n / p, under 2^-37 for the 2^24
// pairs of a large database, whatever the files hold: r is unknown when they
// are laid out.
const uint64_t kPrime = (uint64_t{1} << 61) - 1;

// Inlined, as what follows: the pass runs them once per list entry.
__attribute__((always_inline)) inline uint64_t multiplyModPrime(uint64_t a, uint64_t b) {
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  uint64_t sum = (static_cast<uint64_t>(product) & kPrime) + static_cast<uint64_t>(product >> 61);
  return sum >= kPrime ? sum - kPrime : sum;
}

struct PairHash {
  uint64_t r;  // below kPrime

  // The factor of the pair of performer record `actor` and film record `movie`,
  // both multiples of 4.
  __attribute__((always_inline)) uint64_t operator()(uint32_t actor, uint32_t movie) const {
    uint64_t x = uint64_t{actor >> 2} << 30 | movie >> 2;
    return r >= x ? r - x : r + kPrime - x;
  }
};

// A key the data cannot foresee, drawn evenly below p; without a source of
// randomness, a fixed one.
PairHash freshHash() {
  uint64_t key;
  do {
    if (getentropy(&key, sizeof key) != 0) return {0x1e3779b97f4a7c15};
    key >>= 3;
  } while (key == kPrime);
  return {key};
}

// The pairs of one side of the links: how many, and the product of their factors.
struct PairProduct {
  uint64_t count = 0, product = 1;
  void add(const PairProduct &other) {
    count += other.count;
    product = multiplyModPrime(product, other.product);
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
  // too, for its key) and adds their pairs to `pairs`; false on any doubt.
  bool multiplyPairs(int32_t begin, int32_t end, PairProduct *pairs) {
    if (begin > 0 && !next(begin - 1)) return false;
    PairProduct found;
    uint32_t misaligned = 0;  // the low bits of every entry: no record lies between slots
    for (int32_t i = begin; i < end; i++) {
      if (!next(i)) return false;
      const uint32_t record = static_cast<uint32_t>(offset_);
      const unsigned char *list = file_.at(offset_ + listPosition_);
      found.count += static_cast<uint64_t>(entries_);
      int32_t j = 0;
      if (entries_ <= 4 && file_.holds(offset_ + listPosition_, 16)) {
        // Most performers have a few films: four entries read whatever the
        // count, those beyond it weighing nothing, spare the branches.
        for (int32_t k = 0; k < 4; k++) {
          uint32_t entry = entryAt(list, k);
          bool listed = k < entries_;
          misaligned |= listed ? entry & 3 : 0;
          found.product = multiplyModPrime(found.product, listed ? factorOf(record, entry) : 1);
        }
        j = entries_;
      }
      for (; j < entries_; j++) {
        uint32_t entry = entryAt(list, j);
        misaligned |= entry & 3;
        found.product = multiplyModPrime(found.product, factorOf(record, entry));
      }
    }
    if (misaligned != 0) return false;
    pairs->add(found);
    return true;
  }

 private:
  static uint32_t entryAt(const unsigned char *list, int32_t index) {
    return static_cast<uint32_t>(decodeOffset(list + 4 * index, kDataByteOrder));
  }

  // The factor of the pair of this file's `record` and the other file's `entry`.
  __attribute__((always_inline)) uint64_t factorOf(uint32_t record, uint32_t entry) const {
    return recordFirst_ ? hash_(record, entry) : hash_(entry, record);
  }

  // Decodes table entry `index` after the previous one: true when it is an
  // aligned record inside the file with a key after the previous key. Inlined
  // into the loop: it runs once per record.
  __attribute__((always_inline)) bool next(int32_t index) {
    int32_t offset = decodeOffset(file_.at(4 + int64_t{4} * index), kDataByteOrder);
    if (!isRecordSlot(offset, file_.size())) return false;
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

  // Whether `key`, whose first 32 bytes are `words` unless null, sorts after
  // the previous key in the tables' order (compareKeys). When the first 32
  // bytes of both are at hand and tell the texts apart, the first byte that
  // differs decides, found a word at a time (a NUL ends the shorter text, so
  // a text sorts before the longer ones it begins); otherwise the order's
  // definition does.
  bool rises(const unsigned char *key, uint32_t keyLength, const uint64_t *words) const {
    uint32_t compared = std::min(keyLength_, keyLength) - keyBytes_;  // the shorter's NUL too
    if (words != nullptr && wordsRead_ && compared <= 32) {
      uint64_t before[4];
      memcpy(before, key_, sizeof before);
      uint32_t differing =
          firstMarked({differingBytes(before[0], words[0]), differingBytes(before[1], words[1]),
                       differingBytes(before[2], words[2]), differingBytes(before[3], words[3])});
      if (differing < compared) return key_[differing] < key[differing];
    }
    return keySortsBefore(keyOf(key_, keyLength_), keyOf(key, keyLength));
  }

  // The key of `keyLength` bytes at `key`: its text, and its year byte's year.
  RecordKey keyOf(const unsigned char *key, uint32_t keyLength) const {
    uint32_t textLength = keyLength - 1 - keyBytes_;
    return {std::string_view(reinterpret_cast<const char *>(key), textLength),
            keyBytes_ == 1 ? yearOfYearByte(key[keyLength - 1]) : 0};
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
  PairProduct credited, cast;
  bool agree;
};

void *walkShare(void *work) {
  Share *share = static_cast<Share *>(work);
  share->agree = TableWalk(*share->actors, 0, true, share->hash)
                     .multiplyPairs(share->actorsBegin, share->actorsEnd, &share->credited) &&
                 TableWalk(*share->movies, 1, false, share->hash)
                     .multiplyPairs(share->moviesBegin, share->moviesEnd, &share->cast);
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
                pthread_create(&helper, nullptr, walkShare, &second) == 0;
  walkShare(&first);
  if (helped) {
    pthread_join(helper, nullptr);
  } else {
    walkShare(&second);
  }
  first.credited.add(second.credited);
  first.cast.add(second.cast);
  return first.agree && second.agree && first.credited.count == first.cast.count &&
         first.credited.product == first.cast.product;
}
