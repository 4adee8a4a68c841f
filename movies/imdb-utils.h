// What both movie programs share besides the database: the film value, their
// command line and the choice of the data directory.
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

// Which byte-order folder of a data root a program reads.
enum class RootOrder {
  kFromOstype,  // little-endian when OSTYPE is "linux", big-endian when "solaris"
  kBigEndian,   // the Solaris build of castchain, which never reads OSTYPE
};

// Sets `directory` to the folder of data files to read and returns true, or
// returns false with `err` set to "Unsupported OS... bailing" when OSTYPE has
// to pick a byte order and is neither "linux" nor "solaris" (ignoring case).
// `named` is the folder the user named (--data, else CAST_DATA), or "" for the
// build's data root, movieDataRoot(). A named folder of data files is read as it
// is and a named data root as its byte-order folder (records/data-folder); the
// build's root gives root + "little-endian/" or "big-endian/", or root +
// "big-endian" for kBigEndian.
bool determinePathToData(const std::string &named, RootOrder rootOrder, std::string *directory,
                         std::string *err);

// What a movie program's command line settles before the program runs: a text
// for standard output or standard error, and the status to end with.
struct CommandLineAnswer {
  bool toStandardOutput;
  std::string text;
  int status;
};

// Reads the options of `program` (castlist or castchain, of the suite's
// `version`): --data <folder> (or --data=<folder>), --help and --version;
// other arguments are ignored, and "--" ends the options. Returns true with
// `answer` set when the program is to end at once: the usage on standard
// output for --help, "<program> <version>" for --version, both with status 0,
// or a line naming the mistake and the usage on standard error, status 2.
// Otherwise returns false with `named` set to the folder that --data names,
// else the one that CAST_DATA names, else "".
bool commandLineEndsRun(int argc, char **argv, const char *program, const char *version,
                        std::string *named, CommandLineAnswer *answer);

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
