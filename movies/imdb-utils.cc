/*
 * Settles a movie program's command line and picks the folder of data files it reads.
 * commandLineEndsRun yields either an answer that ends the run or the folder the user named.
 * determinePathToData takes that folder, or the build's root from movieDataRoot, and adds a
 * byte-order folder chosen by orderOfRoot unless the named folder already holds data files. Once
 * the database is opened on that folder, movieDataReady checks it.
 */
#include "movies/imdb-utils.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "movies/imdb.h"
#include "movies/records/data-folder.h"

std::string movieDataRoot() {
  if (kMovieDataRootBesideProgram[0] != '\0') {
    char program[PATH_MAX];
    // readlink writes no closing NUL and returns the byte count; a result that fills the whole
    // buffer may be cut short, so only a shorter one is used.
    ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length > 0 && length < static_cast<ssize_t>(sizeof program)) {
      std::string path(program, length);
      // Everything up to and including the last '/' is the program's folder, so the relative root
      // is joined straight onto it.
      return path.substr(0, path.rfind('/') + 1) + kMovieDataRootBesideProgram;
    }
  }
  return kMovieDataRoot;
}

static bool orderOfRoot(RootOrder rootOrder, ByteOrder *order, std::string *err) {
  if (rootOrder == RootOrder::kBigEndian) {
    *order = ByteOrder::kBigEndian;
    return true;
  }
  // The match is on the whole value, ignoring case: "Linux" passes, but "linux-gnu" or " linux"
  // does not.
  const char *ostype = getenv("OSTYPE");
  if (ostype != nullptr && strcasecmp(ostype, "linux") == 0) {
    *order = ByteOrder::kLittleEndian;
    return true;
  }
  if (ostype != nullptr && strcasecmp(ostype, "solaris") == 0) {
    *order = ByteOrder::kBigEndian;
    return true;
  }
  *err = "Unsupported OS... bailing";
  return false;
}

bool determinePathToData(const std::string &named, RootOrder rootOrder, std::string *directory,
                         std::string *err) {
  // A folder that already holds data files needs no byte order, so OSTYPE is never read for it.
  if (!named.empty() && dataPathKind(named) == DataPathKind::kDataFolder) {
    *directory = withoutTrailingSlashes(named);
    return true;
  }
  ByteOrder order;
  // Any other path needs a byte order, so an unsupported OSTYPE fails even when the user named a
  // root.
  if (!orderOfRoot(rootOrder, &order, err)) return false;
  if (!named.empty()) {
    *directory = orderFolderOf(named, order);
  } else {
    // The build's root keeps the folder as the programs have always formed it.
    *directory =
        movieDataRoot() + byteOrderFolder(order) + (rootOrder == RootOrder::kBigEndian ? "" : "/");
  }
  return true;
}

static std::string usage(const char *program) {
  return std::string("usage: ") + program + " [--data <folder>]\n       " + program +
         " --help | --version\n";
}

// Always returns true, so callers can return its result directly as the end of the run.
static bool mistake(const char *program, const std::string &problem, CommandLineAnswer *answer) {
  *answer = {false, std::string(program) + ": " + problem + "\n" + usage(program), 2};
  return true;
}

bool commandLineEndsRun(int argc, char **argv, const char *program, const char *version,
                        std::string *named, CommandLineAnswer *answer) {
  // Cleared first so that no value left by the caller survives a run without --data or CAST_DATA.
  named->clear();
  bool dataNamed = false;
  for (int i = 1; i < argc; i++) {
    std::string argument = argv[i];
    // Arguments after "--" are neither options nor a data folder.
    if (argument == "--") break;
    if (argument == "--help") {
      *answer = {true, usage(program), 0};
      return true;
    }
    if (argument == "--version") {
      *answer = {true, std::string(program) + " " + version + "\n", 0};
      return true;
    }
    // compare takes at most seven characters from position 0, so shorter arguments simply do not
    // match; a later --data replaces an earlier one.
    if (argument == "--data" || argument.compare(0, 7, "--data=") == 0) {
      if (argument == "--data") {
        if (i + 1 == argc) return mistake(program, "option \"--data\" needs a folder", answer);
        *named = argv[++i];
      } else {
        *named = argument.substr(7);
      }
      if (named->empty()) return mistake(program, "option \"--data\" needs a folder", answer);
      dataNamed = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return mistake(program, "unknown option \"" + argument + "\"", answer);
    }
  }
  const char *environment = getenv("CAST_DATA");
  // An empty CAST_DATA gives an empty `named`, which later means the build's root.
  if (!dataNamed && environment != nullptr) *named = environment;
  return false;
}

bool movieDataReady(const imdb &db, std::string *err) {
  if (db.good()) return db.data().usable(err);
  *err = "Data directory not found!  Aborting...";
  return false;
}
