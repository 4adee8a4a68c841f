// castdb: builds the movie programs' data files from a credits list, and checks
// data files.
//
//   castdb build <credits.tsv> <data-root>   writes <data-root>/little-endian/ and
//                                            <data-root>/big-endian/
//   castdb synth <performers> <films> <credits> <seed> <data-root>
//                                            writes an invented database of that
//                                            size, the same for the same seed
//   castdb check <data-dir>                  read big-endian when the folder is
//                                            named big-endian, else little-endian
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "movies/credit-list.h"
#include "movies/movie-credits.h"
#include "movies/movie-data-check.h"
#include "movies/movie-data-writer.h"
#include "movies/synthetic-credits.h"

static int usage() {
  fprintf(stderr,
          "usage: castdb build <credits.tsv> <data-root>\n"
          "       castdb synth <performers> <films> <credits> <seed> <data-root>\n"
          "       castdb check <data-dir>\n");
  return 2;
}

static int fail(const std::string &problem) {
  fprintf(stderr, "castdb: %s\n", problem.c_str());
  return 1;
}

static bool isDirectory(const std::string &name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

static int build(const std::string &creditsFile, const std::string &dataRoot) {
  std::ifstream in(creditsFile, std::ios::binary);
  if (!in.is_open() || isDirectory(creditsFile)) return fail(creditsFile + ": cannot be read");
  MovieCredits credits;
  std::string problem;
  if (!readCreditList(in, creditsFile, &credits, &problem) ||
      !writeMovieData(credits, dataRoot, &problem)) {
    return fail(problem);
  }
  return 0;
}

// Reads a whole decimal count into `value`; false for anything else.
static bool parseCount(const char *text, uint64_t *value) {
  char *end;
  errno = 0;
  unsigned long long parsed = strtoull(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0) return false;
  *value = parsed;
  return true;
}

static int synth(char **sizes, const std::string &dataRoot) {
  uint64_t performers, films, credits, seed;
  if (!parseCount(sizes[0], &performers) || !parseCount(sizes[1], &films) ||
      !parseCount(sizes[2], &credits) || !parseCount(sizes[3], &seed) || performers > UINT32_MAX ||
      films > UINT32_MAX) {
    return usage();
  }
  SyntheticScale scale{static_cast<uint32_t>(performers), static_cast<uint32_t>(films), credits,
                       seed};
  MovieCredits movieCredits;
  std::string problem;
  if (!makeSyntheticCredits(scale, &movieCredits, &problem) ||
      !writeMovieData(movieCredits, dataRoot, &problem)) {
    return fail(problem);
  }
  return 0;
}

// The byte order a data folder holds, from its name.
static ByteOrder orderOfFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  return name == byteOrderFolder(ByteOrder::kBigEndian) ? ByteOrder::kBigEndian
                                                        : ByteOrder::kLittleEndian;
}

static int check(const std::string &dataDir) {
  std::string report;
  if (!checkMovieData(dataDir, orderOfFolder(dataDir), &report)) return fail(report);
  printf("%s\n", report.c_str());
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "build") == 0) return build(argv[2], argv[3]);
  if (argc == 7 && strcmp(argv[1], "synth") == 0) return synth(argv + 2, argv[6]);
  if (argc == 3 && strcmp(argv[1], "check") == 0) return check(argv[2]);
  return usage();
}
