// What both movie programs share besides the database: the film value and the
// choice of the data directory.
#ifndef MOVIES_IMDB_UTILS_H_
#define MOVIES_IMDB_UTILS_H_

#include <string>

// A film: its title as stored and its year as four decimal digits.
struct film {
  std::string title;
  std::string year;

  // Equal when title and year are equal, byte for byte.
  bool operator==(const film &rhs) const { return title == rhs.title && year == rhs.year; }

  // Orders by title, then year, both as byte strings (unsigned bytes, a proper
  // prefix first); with four-digit years this is the numeric year order.
  bool operator<(const film &rhs) const {
    int byTitle = title.compare(rhs.title);
    return byTitle != 0 ? byTitle < 0 : year < rhs.year;
  }
};

// Returns the data root followed by "little-endian/" when OSTYPE is "linux" and by
// "big-endian/" when it is "solaris" (either ignoring case); for any other value,
// or none, writes "Unsupported OS... bailing" on standard error and exits with 1.
// The data root is movieDataRoot().
const std::string determinePathToData();

class imdb;

// The start-up check of the movie programs: returns true when `db` opened both
// data files and can read them; otherwise false with `err` set to what the
// program says ("Data directory not found!  Aborting..." when a file did not
// open, else the damage).
bool movieDataReady(const imdb &db, std::string *err);

// The data root, ending in "/": kMovieDataRoot, or for a copy built for
// installing, kMovieDataRootBesideProgram taken from the folder of the running
// program, so that an installed tree still finds its data after being moved (it
// falls back to kMovieDataRoot when its own path cannot be read).
std::string movieDataRoot();

// Each program defines these from its build configuration, so that the library
// is compiled once for every copy of a program. The first is an absolute folder
// ending in "/"; the second is relative to the program's folder, or empty.
extern const char kMovieDataRoot[];
extern const char kMovieDataRootBesideProgram[];

#endif  // MOVIES_IMDB_UTILS_H_
