// Lays out a MovieCredits as the two data files, in either byte order, and writes
// them under a data root.
#ifndef MOVIES_CASTDB_MOVIE_DATA_WRITER_H_
#define MOVIES_CASTDB_MOVIE_DATA_WRITER_H_

#include <string>
#include <vector>

#include "movies/castdb/movie-credits.h"
#include "movies/records/data-folder.h"
#include "movies/records/movie-data-format.h"

// The bytes of the two data files.
struct MovieDataFiles {
  std::vector<unsigned char> actorData;
  std::vector<unsigned char> movieData;
};

// Fills `files` with `credits` in `order`: records in name and (title, year)
// order, lists in the order given, pad bytes zero. Returns false with `problem`
// set when a file would be too large for 32-bit offsets.
bool layOutMovieData(const MovieCredits &credits, ByteOrder order, MovieDataFiles *files,
                     std::string *problem);

// A replacement of the data files under a data root, written aside first and
// then put in place all together, or none of them: the files of a run that
// fails or is stopped by a signal (records/data-folder's ScratchFiles) go.
class PendingMovieData {
 public:
  PendingMovieData() = default;
  // Removes the new files not put in place.
  ~PendingMovieData();
  PendingMovieData(const PendingMovieData &) = delete;
  PendingMovieData &operator=(const PendingMovieData &) = delete;

  // Writes actordata and moviedata in both byte orders beside the files of
  // <root>/little-endian/ and <root>/big-endian/, creating the folders, and
  // syncs them. Returns false with `problem` set, and nothing left, when
  // anything cannot be written; the old files are untouched either way.
  bool prepare(const MovieCredits &credits, const std::string &root, std::string *problem);

  // Puts the prepared files in place of the old ones once all four are
  // complete, all together, while the signals that end the program wait, then
  // writes each folder's note that its lists agree (records/agreement-stamp).
  // Returns false with `problem` set, and the old files left in place, when
  // one cannot go in. A note that cannot be written fails nothing, as readers
  // then check the lists themselves: `noteProblem`, when given, is set to why
  // (for each folder, joined by "; "), else emptied.
  bool commit(std::string *problem, std::string *noteProblem = nullptr);

 private:
  struct File {
    std::string path;
    bool kept;  // the old file has a second name while the new ones go in
  };

  bool keepOldFile(File *file, std::string *problem);
  bool replaceAll(std::string *problem);
  void removeScratch();

  std::string root_;
  std::vector<File> files_;
  ScratchFiles scratch_;
};

// prepare(), then commit() of a PendingMovieData.
bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem = nullptr);

#endif  // MOVIES_CASTDB_MOVIE_DATA_WRITER_H_
