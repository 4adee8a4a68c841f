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

// A replacement of the database under a data root: a new generation of it
// (records/data-folder) is written beside it, both byte orders and their
// notes that the lists agree (records/agreement-stamp), and then swapped in
// by one step. The new generation goes when the run fails or a signal stops it
// (ScratchFiles), so the old database stays whole until the swap.
class PendingMovieData {
 public:
  PendingMovieData() = default;
  PendingMovieData(const PendingMovieData &) = delete;
  PendingMovieData &operator=(const PendingMovieData &) = delete;

  // Writes the new generation of `root`, creating the root when it is
  // missing: actordata and moviedata in both byte orders, synced, and each
  // folder's note. Returns false with `problem` set, and nothing left, when a
  // data file cannot be written. A note that cannot be written fails nothing,
  // as readers then check the lists themselves: `noteProblem`, when given, is
  // set to why (for each folder, joined by "; "), else emptied.
  bool prepare(const MovieCredits &credits, const std::string &root, std::string *problem,
               std::string *noteProblem = nullptr);

  // The new generation, to be written as a data root (its name index) until
  // commit().
  const std::string &newRoot() const { return generation_.folder(); }

  // Swaps the new generation in, while the signals that end the program wait.
  // Returns false with `problem` set, and the old database as it was, when it
  // cannot.
  bool commit(std::string *problem);

 private:
  ScratchFiles scratch_;
  RootGeneration generation_;
};

// prepare(), then commit() of a PendingMovieData.
bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem = nullptr);

#endif  // MOVIES_CASTDB_MOVIE_DATA_WRITER_H_
