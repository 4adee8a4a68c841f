#include "movies/imdb-utils.h"

#include <stdlib.h>
#include <strings.h>

#include <iostream>

#include "movies/imdb.h"
#include "movies/records/movie-data-folder.h"

const std::string determinePathToData() {
  const char *ostype = getenv("OSTYPE");
  if (ostype != nullptr && strcasecmp(ostype, "linux") == 0) {
    return std::string(kMovieDataRoot) + "little-endian/";
  }
  if (ostype != nullptr && strcasecmp(ostype, "solaris") == 0) {
    return std::string(kMovieDataRoot) + "big-endian/";
  }
  std::cerr << "Unsupported OS... bailing" << std::endl;
  exit(1);
}

bool movieDataReady(const imdb &db, const MovieDataFolder &data, std::string *err) {
  if (db.good()) return data.usable(err);
  *err = "Data directory not found!  Aborting...";
  return false;
}
