// The read-only movie database over the two mapped data files actordata and
// moviedata (layout in movies/records/movie-data-format.h). Lookups are binary
// searches over the mapped bytes and return copies; nothing is read at start-up.
// A thin layer over MovieRecords, the reader of the mapped records: damage it
// meets goes to the reporter the program sets (setDamageReporter), and the
// damaged part then reads as absent or empty, so nothing outside a file is read.
#ifndef MOVIES_IMDB_H_
#define MOVIES_IMDB_H_

#include <string>
#include <vector>

#include "movies/imdb-utils.h"
#include "movies/records/mapped-file.h"
#include "movies/records/movie-records.h"

class imdb {
 public:
  // Maps directory + "/actordata" and directory + "/moviedata"; reports nothing.
  // Anything but a regular file (a folder, a named pipe) counts as a file that did
  // not open, so good() is false.
  explicit imdb(const std::string &directory);

  // True when both data files opened.
  bool good() const;

  // Fills `films` with the performer's films in stored order and returns true, or
  // returns false with `films` empty when no performer has exactly that name.
  bool getCredits(const std::string &player, std::vector<film> &films) const;

  // Fills `players` with the film's cast in stored order and returns true, or
  // returns false with `players` empty when no film has that title and year.
  bool getCast(const film &movie, std::vector<std::string> &players) const;

  ~imdb();

 private:
  static const char *const kActorFileName;
  static const char *const kMovieFileName;

  typedef MappedFile fileInfo;  // fd, fileSize, fileMap, and the path for messages

  // Declared before the addresses, which their mapping fills in.
  fileInfo actorInfo;
  fileInfo movieInfo;
  const void *actorFile;
  const void *movieFile;
  MovieRecords records_;

  const void *acquireFileMap(const std::string &fileName, fileInfo &info);
  void releaseFileMap(fileInfo &info);

  imdb(const imdb &original) = delete;
  imdb &operator=(const imdb &rhs) = delete;
  imdb &operator=(imdb &&rhs) = delete;
};

#endif  // MOVIES_IMDB_H_
