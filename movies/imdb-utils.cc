// Compiled into each movie program on its own, so that a program's copy built for
// tests can be given a different data root.
#include "movies/imdb-utils.h"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <iostream>

#ifndef MOVIE_DATA_ROOT
#error "MOVIE_DATA_ROOT must name the movie data root, ending in /"
#endif

std::string movieDataRoot() {
#ifdef MOVIE_DATA_ROOT_BESIDE_PROGRAM
  char program[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", program, sizeof program);
  if (length > 0 && length < static_cast<ssize_t>(sizeof program)) {
    std::string path(program, length);
    return path.substr(0, path.rfind('/') + 1) + MOVIE_DATA_ROOT_BESIDE_PROGRAM;
  }
#endif
  return MOVIE_DATA_ROOT;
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
