#include "movies/castdb/word-tails.h"

#include <limits.h>

#include <algorithm>

// The tails are the suffixes of one text in which each word's NUL becomes a
// separator of its own, smaller than every byte and ordered by the word's
// place: a tail then ends at its separator, and equal tails fall in the order
// of their words. The suffixes are sorted by induced sorting, in linear time.

namespace {

// The suffix sorter over a text of `Index`-sized symbols whose last symbol is 0,
// found nowhere else, and whose symbols are below `alphabet`.
template <typename Index>
class SuffixSorter {
 public:
  // Sets `sa[0..n)` to the suffixes of `text[0..n)` in ascending order.
  static void sort(const Index *text, Index *sa, Index n, Index alphabet) {
    if (n == 1) {
      sa[0] = 0;
      return;
    }
    // A suffix is of type S when it is smaller than the one after it.
    std::vector<bool> small(static_cast<size_t>(n));
    small[n - 1] = true;
    for (Index i = n - 2; i >= 0; i--) {
      small[i] = text[i] < text[i + 1] || (text[i] == text[i + 1] && small[i + 1]);
    }
    std::vector<Index> bucket;
    placeLeftmostS(text, sa, n, alphabet, small, &bucket);
    induce(text, sa, n, alphabet, small, &bucket);

    // The sorted leftmost-S substrings, named by rank, equal ones alike.
    Index count = 0;
    for (Index i = 0; i < n; i++) {
      if (isLeftmostS(small, sa[i])) sa[count++] = sa[i];
    }
    std::fill(sa + count, sa + n, Index{-1});
    Index names = 0, previous = -1;
    for (Index i = 0; i < count; i++) {
      Index position = sa[i];
      if (previous < 0 || !sameSubstring(text, small, position, previous)) {
        names++;
        previous = position;
      }
      sa[count + position / 2] = names - 1;
    }
    for (Index i = n - 1, j = n - 1; i >= count; i--) {
      if (sa[i] >= 0) sa[j--] = sa[i];
    }

    // The order of the leftmost-S suffixes, from the reduced text's suffixes.
    Index *reduced = sa + n - count;
    if (names < count) {
      sort(reduced, sa, count, names);
    } else {
      for (Index i = 0; i < count; i++) sa[reduced[i]] = i;
    }
    for (Index i = 1, j = 0; i < n; i++) {
      if (isLeftmostS(small, i)) reduced[j++] = i;
    }
    for (Index i = 0; i < count; i++) sa[i] = reduced[sa[i]];
    std::fill(sa + count, sa + n, Index{-1});
    findBuckets(text, n, alphabet, true, &bucket);
    for (Index i = count - 1; i >= 0; i--) {
      Index position = sa[i];
      sa[i] = -1;
      sa[--bucket[text[position]]] = position;
    }
    induce(text, sa, n, alphabet, small, &bucket);
  }

 private:
  static bool isLeftmostS(const std::vector<bool> &small, Index i) {
    return i > 0 && small[i] && !small[i - 1];
  }

  // Where each symbol's bucket starts in the suffix array, or where it ends.
  static void findBuckets(const Index *text, Index n, Index alphabet, bool ends,
                          std::vector<Index> *bucket) {
    bucket->assign(static_cast<size_t>(alphabet), 0);
    for (Index i = 0; i < n; i++) (*bucket)[text[i]]++;
    Index sum = 0;
    for (Index &size : *bucket) {
      sum += size;
      size = ends ? sum : sum - size;
    }
  }

  // Puts the leftmost-S suffixes at their buckets' ends, in text order.
  static void placeLeftmostS(const Index *text, Index *sa, Index n, Index alphabet,
                             const std::vector<bool> &small, std::vector<Index> *bucket) {
    findBuckets(text, n, alphabet, true, bucket);
    std::fill(sa, sa + n, Index{-1});
    for (Index i = 1; i < n; i++) {
      if (isLeftmostS(small, i)) sa[--(*bucket)[text[i]]] = i;
    }
  }

  // Sorts the L suffixes from the placed ones, left to right, then the S
  // suffixes from those, right to left.
  static void induce(const Index *text, Index *sa, Index n, Index alphabet,
                     const std::vector<bool> &small, std::vector<Index> *bucket) {
    findBuckets(text, n, alphabet, false, bucket);
    for (Index i = 0; i < n; i++) {
      Index j = sa[i] - 1;
      if (sa[i] > 0 && !small[j]) sa[(*bucket)[text[j]]++] = j;
    }
    findBuckets(text, n, alphabet, true, bucket);
    for (Index i = n - 1; i >= 0; i--) {
      Index j = sa[i] - 1;
      if (sa[i] > 0 && small[j]) sa[--(*bucket)[text[j]]] = j;
    }
  }

  // Whether the leftmost-S substrings at `a` and `b` hold the same symbols and types.
  static bool sameSubstring(const Index *text, const std::vector<bool> &small, Index a, Index b) {
    for (Index d = 0;; d++) {
      if (text[a + d] != text[b + d] || small[a + d] != small[b + d]) return false;
      if (d > 0 && (isLeftmostS(small, a + d) || isLeftmostS(small, b + d))) return true;
    }
  }
};

template <typename Index>
std::vector<uint32_t> sortTails(std::string_view blob, const std::vector<uint32_t> &wordStarts) {
  const Index words = static_cast<Index>(wordStarts.size() - 1);
  const Index n = static_cast<Index>(blob.size()) + 1;
  // 0 ends the text; 1 + w is word w's NUL; a byte b is words + 1 + b.
  std::vector<Index> text(static_cast<size_t>(n));
  Index word = 0;
  for (Index i = 0; i + 1 < n; i++) {
    unsigned char byte = static_cast<unsigned char>(blob[i]);
    text[i] = byte == 0 ? 1 + word++ : words + 1 + byte;
  }
  text[n - 1] = 0;
  std::vector<Index> sa(static_cast<size_t>(n));
  SuffixSorter<Index>::sort(text.data(), sa.data(), n, words + 1 + UCHAR_MAX + 1);
  std::vector<uint32_t> tails;
  tails.reserve(blob.size() - words);
  for (Index position : sa) {
    if (text[position] > words) tails.push_back(static_cast<uint32_t>(position));
  }
  return tails;
}

}  // namespace

std::vector<uint32_t> sortedWordTails(std::string_view blob,
                                      const std::vector<uint32_t> &wordStarts) {
  if (blob.empty()) return {};
  // Half the memory for the usual index; the wide one only past INT32_MAX.
  if (blob.size() + UCHAR_MAX + wordStarts.size() + 2 < INT32_MAX) {
    return sortTails<int32_t>(blob, wordStarts);
  }
  return sortTails<int64_t>(blob, wordStarts);
}
