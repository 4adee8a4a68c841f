// The two data files of a folder, each opened once, mapped whole and
// read-only for as long as the object lives, and the reader over them: the one
// owner of the files for imdb, the searches of castlist and castchain, and
// castdb's check and find. Nothing is read at start-up; the system pages in
// what the readers touch.
#ifndef MOVIES_RECORDS_MOVIE_DATA_H_
#define MOVIES_RECORDS_MOVIE_DATA_H_

#include <stdint.h>

#include <string>

#include "movies/records/movie-data-format.h"
#include "movies/records/movie-records.h"

class MovieData {
 public:
  // One data file, opened without waiting (a folder or a named pipe in its
  // place counts as a file that did not open) and mapped whole.
  class File {
   public:
    explicit File(const std::string &path);
    ~File() { release(); }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Unmaps and closes the file; later calls do nothing.
    void release();

    // True when the file opened; its descriptor stays open until release().
    bool opened() const { return fd_ != -1; }
    int fd() const { return fd_; }
    // The size from the file's status, 0 when it did not open.
    uint64_t size() const { return size_; }
    const std::string &path() const { return path_; }
    // Why the file did not open: the system's reason, or "not a regular
    // file"; "" when it opened.
    const std::string &openProblem() const { return openProblem_; }

    // The mapped bytes, read in `order`; none when nothing is mapped (a file
    // that did not open, is empty, or is too large for 32-bit offsets).
    DataBytes bytes(ByteOrder order) const;

    // Why the file cannot be read at all, or "" when it is mapped and its
    // header's record count fits it: "Damaged movie data file <path>: ...".
    std::string headerDamage(ByteOrder order) const;

   private:
    std::string path_;
    std::string openProblem_;
    int fd_ = -1;
    uint64_t size_ = 0;
    const void *map_ = nullptr;  // null when nothing is mapped
  };

  // Opens and maps <directory>/actordata, then <directory>/moviedata, to be
  // read in `order`; reports nothing. A note from castdb that their lists agree
  // and their records lie in table order (records/agreement-stamp) that names
  // the files just opened is taken.
  explicit MovieData(const std::string &directory, ByteOrder order = kDataByteOrder);
  // Releases the actor file first, then the movie file.
  ~MovieData();
  MovieData(const MovieData &) = delete;
  MovieData &operator=(const MovieData &) = delete;

  const File &actors() const { return actors_; }
  const File &movies() const { return movies_; }
  ByteOrder order() const { return order_; }

  // True when both files opened.
  bool opened() const { return actors_.opened() && movies_.opened(); }

  // True when both files are mapped and their header counts fit them;
  // otherwise false with `err` set to what is wrong: that the folder holds
  // data of the other byte order when both counts fit read that way (naming
  // the folder and both orders), else the first file's damage (headerDamage()).
  bool usable(std::string *err) const;

  // The reader of the mapped records, with the lists' agreement as the note
  // tells it. Only for files of this build's byte order, the order it reads.
  const MovieRecords &records() const { return records_; }

 private:
  const ByteOrder order_;
  const std::string folder_;  // as named, without the slashes it ends in
  File actors_;
  File movies_;
  MovieRecords records_;
};

#endif  // MOVIES_RECORDS_MOVIE_DATA_H_
