// castdb: builds the movie programs' data files from a credits list, and checks
// data files.
//
//   castdb build <credits.tsv> <data-root>   writes <data-root>/little-endian/ and
//                                            <data-root>/big-endian/
//   castdb check <data-dir>                  read big-endian when the folder is
//                                            named big-endian, else little-endian
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "movies/credit-list.h"
#include "movies/movie-credits.h"
#include "movies/movie-data-check.h"
#include "movies/movie-data-writer.h"

static int usage() {
  fprintf(stderr,
          "usage: castdb build <credits.tsv> <data-root>\n"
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
  if (argc == 3 && strcmp(argv[1], "check") == 0) return check(argv[2]);
  return usage();
}
