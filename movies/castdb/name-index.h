// castdb's index of the names in a folder of data files, written beside them as
// .name-index, so that find reads only the names it shows rather than every
// name. It holds the distinct folded words of every performer's name and film's
// title (folded and with apostrophes and hyphens read as find reads them:
// name-search), every tail of each word in sorted order, each kind's names in
// the order find lists them (ListingKey), and for each word the places in that
// order of the names that hold it. A query word without blanks lies inside one
// word of a name, so the words that have a tail starting with it are exactly
// the words that hold it: the index answers a word found anywhere inside a
// name's words, as the scan does. Like the note that the lists agree
// (records/agreement-stamp), it names the two files by device, inode, size and
// times, and any change to either voids it.
#ifndef MOVIES_CASTDB_NAME_INDEX_H_
#define MOVIES_CASTDB_NAME_INDEX_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "movies/records/data-folder.h"
#include "movies/records/movie-data.h"

// Writes the index of the names in <root>/little-endian/ into it and into
// <root>/big-endian/, each in its folder's byte order and naming its folder's
// files, as castdb writes both alike. Returns false with `problem` set when
// the files cannot be read or an index cannot be written; an older index left
// behind names older files and is never taken.
bool writeNameIndexes(const std::string &root, std::string *problem);

class NameIndex {
 public:
  NameIndex() = default;
  ~NameIndex();
  NameIndex(const NameIndex &) = delete;
  NameIndex &operator=(const NameIndex &) = delete;

  // Maps <folder>/.name-index; true when it names `data`'s two files as they
  // are now and was written after they last changed, and its parts fit it and
  // the files' header counts. False for no index, another, or any doubt.
  bool open(const std::string &folder, const MovieData &data);

  // The names of each kind that hold every one of `words` (folded, without
  // blanks), as their places in listing order, ascending. `exact` is false when
  // a word so short that most names hold it was left out: then the places hold
  // the names that do and more, which the caller checks. False when the index
  // cannot tell cheaply, because every word is that short, or a part of the
  // index does not fit: then every name is to be read.
  struct Matches {
    std::vector<uint32_t> performers;
    std::vector<uint32_t> films;
    bool exact = false;
  };
  bool namesHolding(const std::vector<std::string> &words, Matches *matches) const;

  // The table entry of the performer (the film when `films`) at `place` in
  // listing order, or -1 when the index names none there.
  int64_t entryAt(bool films, uint32_t place) const;

  // How many names of the kind the index lists: the file's header count.
  uint32_t count(bool films) const { return films ? numFilms_ : numPerformers_; }

 private:
  uint32_t numberAt(int part, uint32_t index) const;
  std::string_view tail(uint32_t blobPosition) const;
  bool wordsHolding(const std::string &word, std::vector<uint32_t> *words) const;
  // Sets `refs` to the places the postings of `words` name, ascending and each
  // once, unless there are more than `most` postings or they do not fit.
  enum class Places { kGathered, kTooMany, kDamaged };
  Places placesHolding(const std::vector<uint32_t> &words, uint64_t most,
                       std::vector<uint32_t> *refs) const;

  const unsigned char *map_ = nullptr;
  size_t mapBytes_ = 0;
  ByteOrder order_ = ByteOrder::kLittleEndian;
  // The parts, as counts and where each starts in the map.
  uint32_t numWords_ = 0, blobBytes_ = 0, numTails_ = 0, numPostings_ = 0;
  uint32_t numPerformers_ = 0, numFilms_ = 0;
  const unsigned char *wordStarts_ = nullptr;      // numWords_ + 1 blob positions
  const unsigned char *postingStarts_ = nullptr;   // numWords_ + 1 posting positions
  const unsigned char *tails_ = nullptr;           // numTails_ blob positions, sorted
  const unsigned char *postings_ = nullptr;        // per word, places ascending
  const unsigned char *performerOrder_ = nullptr;  // table entries in listing order
  const unsigned char *filmOrder_ = nullptr;
  const unsigned char *blob_ = nullptr;  // the words, each ending in a NUL
};

#endif  // MOVIES_CASTDB_NAME_INDEX_H_
