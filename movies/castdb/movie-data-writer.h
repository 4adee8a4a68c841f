// Lays out a MovieCredits as the two data files, in either byte order, and writes
// them under a data root.
#ifndef MOVIES_CASTDB_MOVIE_DATA_WRITER_H_
#define MOVIES_CASTDB_MOVIE_DATA_WRITER_H_

#include <string>
#include <vector>

#include "movies/castdb/movie-credits.h"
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

// Writes actordata and moviedata in both byte orders into <root>/little-endian/
// and <root>/big-endian/, creating the folders, each with a note that its lists
// agree (records/agreement-stamp). Existing files are replaced only once all four
// new ones are complete, and all together. Returns false with `problem` set, and
// the old files left in place, when anything cannot be written. A note that
// cannot be written fails nothing, as readers then check the lists themselves:
// the call returns true and sets `noteProblem`, when given, to why (for each
// folder, joined by "; "); else `noteProblem` is emptied.
bool writeMovieData(const MovieCredits &credits, const std::string &root, std::string *problem,
                    std::string *noteProblem = nullptr);

#endif  // MOVIES_CASTDB_MOVIE_DATA_WRITER_H_
