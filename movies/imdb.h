// The read-only movie database over the two mapped data files actordata and
// moviedata (layout in movies/movie-data-format.h). Lookups are binary searches
// over the mapped bytes and return copies; nothing is read at start-up beyond the
// two headers.
//
// Every read is checked against its mapping: a lookup that meets damaged data
// writes "Damaged movie data file <path>: <what>" on standard error and ends the
// process with status 1 rather than read outside the file.
#ifndef MOVIES_IMDB_H_
#define MOVIES_IMDB_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "movies/imdb-utils.h"

class imdb {
 public:
  // Maps directory + "/actordata" and directory + "/moviedata"; reports nothing.
  // Anything but a regular file (a folder, a named pipe) counts as a file that did
  // not open, so good() is false.
  explicit imdb(const std::string &directory);

  // True when both data files opened.
  bool good() const;

  // Empty when both files are mapped and their header counts fit their sizes;
  // otherwise the message for the first file that cannot be used.
  std::string damage() const;

  // Fills `films` with the performer's films in stored order and returns true, or
  // returns false with `films` empty when no performer has exactly that name.
  bool getCredits(const std::string &player, std::vector<film> &films) const;

  // The offset in the actor file of the record named exactly `player`, or -1:
  // getCredits' search without the copies, for MovieRecords.
  int32_t findActorOffset(const std::string &player) const;

  // Fills `players` with the film's cast in stored order and returns true, or
  // returns false with `players` empty when no film has that title and year.
  bool getCast(const film &movie, std::vector<std::string> &players) const;

  ~imdb();

 private:
  static const char *const kActorFileName;
  static const char *const kMovieFileName;

  struct fileInfo {
    int fd;
    uint32_t fileSize;
    const void *fileMap;
    std::string path;  // for messages about the file
  };

  const void *actorFile;
  const void *movieFile;
  fileInfo actorInfo;
  fileInfo movieInfo;

  // Follows the mapped records by offset for the connection search.
  friend class MovieRecords;

  const void *acquireFileMap(const std::string &fileName, struct fileInfo &info);
  void releaseFileMap(struct fileInfo &info);

  imdb(const imdb &original) = delete;
  imdb &operator=(const imdb &rhs) = delete;
  imdb &operator=(imdb &&rhs) = delete;
};

// The start-up check of the movie programs: returns true when `db` can answer
// lookups; otherwise writes why on standard error ("Data directory not found!
// Aborting..." when a file did not open, else the damage) and returns false.
bool databaseReady(const imdb &db);

#endif  // MOVIES_IMDB_H_
