#include "movies/imdb-utils.h"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <iostream>

#include "movies/imdb.h"

std::string movieDataRoot() {
  if (kMovieDataRootBesideProgram[0] != '\0') {
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length > 0 && length < static_cast<ssize_t>(sizeof program)) {
      std::string path(program, length);
      return path.substr(0, path.rfind('/') + 1) + kMovieDataRootBesideProgram;
    }
  }
  return kMovieDataRoot;
}

const std::string determinePathToData() {
  const char *ostype = getenv("OSTYPE");
  if (ostype != nullptr && strcasecmp(ostype, "linux") == 0) {
    return movieDataRoot() + "little-endian/";
  }
  if (ostype != nullptr && strcasecmp(ostype, "solaris") == 0) {
    return movieDataRoot() + "big-endian/";
  }
  std::cerr << "Unsupported OS... bailing" << std::endl;
  exit(1);
}

bool movieDataReady(const imdb &db, std::string *err) {
  if (db.good()) return db.data().usable(err);
  *err = "Data directory not found!  Aborting...";
  return false;
}
