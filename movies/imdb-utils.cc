// Compiled into each movie program on its own, so that a program's copy built for
// tests can be given a different data root.
#include "movies/imdb-utils.h"

#include <stdlib.h>
#include <strings.h>

#include <iostream>

#ifndef MOVIE_DATA_ROOT
#error "MOVIE_DATA_ROOT must name the movie data root, ending in /"
#endif

const std::string determinePathToData() {
  const char *ostype = getenv("OSTYPE");
  if (ostype != nullptr && strcasecmp(ostype, "linux") == 0) {
    return std::string(MOVIE_DATA_ROOT) + "little-endian/";
  }
  if (ostype != nullptr && strcasecmp(ostype, "solaris") == 0) {
    return std::string(MOVIE_DATA_ROOT) + "big-endian/";
  }
  std::cerr << "Unsupported OS... bailing" << std::endl;
  exit(1);
}
