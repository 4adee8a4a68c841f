// The read-only movie database over the two mapped data files actordata and
// moviedata (layout in movies/records/movie-data-format.h). Lookups are binary
// searches over the mapped bytes and return copies; nothing is read at start-up.
// A thin layer over one MovieData, the owner of the mapped files, and its
// reader of the records (MovieRecords): damage it
// meets goes to the reporter the program sets (setDamageReporter), and the
// damaged part then reads as absent or empty, so nothing outside a file is read.
#ifndef MOVIES_IMDB_H_
#define MOVIES_IMDB_H_

#include <string>
#include <vector>

#include "movies/imdb-utils.h"
#include "movies/records/movie-data.h"

class imdb {
 public:
  // Opens and maps directory + "/actordata" and directory + "/moviedata" once
  // each (MovieData); reports nothing. Anything but a regular file (a folder, a
  // named pipe) counts as a file that did not open, so good() is false.
  explicit imdb(const std::string &directory);

  // True when both data files opened.
  bool good() const;

  // Fills `films` with the performer's films in stored order and returns true, or
  // returns false with `films` empty when no performer has exactly that name.
  bool getCredits(const std::string &player, std::vector<film> &films) const;

  // Fills `players` with the film's cast in stored order and returns true, or
  // returns false with `players` empty when no film has that title and year.
  bool getCast(const film &movie, std::vector<std::string> &players) const;

  // The mapped files and their reader, for the programs' searches by offset:
  // the very files that the lookups read.
  const MovieData &data() const { return data_; }

  // Releases both mappings, the actor file's first.
  ~imdb();

 private:
  MovieData data_;

  imdb(const imdb &original) = delete;
  imdb &operator=(const imdb &rhs) = delete;
  imdb &operator=(imdb &&rhs) = delete;
};

#endif  // MOVIES_IMDB_H_
