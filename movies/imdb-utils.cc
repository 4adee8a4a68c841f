#include "movies/imdb-utils.h"

#include <stdlib.h>
#include <strings.h>

#include <iostream>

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
