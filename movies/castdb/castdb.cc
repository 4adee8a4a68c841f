// castdb: builds the movie programs' data files from a credits list or from the
// public film dataset's files, and checks data files.
//
//   castdb build <credits.tsv> <data-root>   writes <data-root>/little-endian/ and
//                                            <data-root>/big-endian/
//   castdb import [--types T,T...] [--categories C,C...] [--adult]
//                 <name.basics> <title.basics> <title.principals> <data-root>
//                                            the same, from the dataset's files
//   castdb synth <performers> <films> <credits> <seed> <data-root>
//                                            writes an invented database of that
//                                            size, the same for the same seed
//   castdb check <data-dir>                  read big-endian when the folder is
//                                            named big-endian, else little-endian
//   castdb find [--limit N] <data-dir> <words...>
//                                            the performers and films whose names
//                                            hold every word, ignoring case and
//                                            accents
#include <errno.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "movies/castdb/credit-list.h"
#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/castdb/name-search.h"
#include "movies/castdb/synthetic-credits.h"
#include "movies/castdb/title-import.h"
#include "support/process-hygiene.h"
#include "support/regular-file.h"

static int usage() {
  fprintf(stderr,
          "usage: castdb build <credits.tsv> <data-root>\n"
          "       castdb import [--types movie,tvMovie,...] [--categories actor,actress,...]\n"
          "                     [--adult] <name.basics> <title.basics> <title.principals>\n"
          "                     <data-root>\n"
          "       castdb synth <performers> <films> <credits> <seed> <data-root>\n"
          "       castdb check <data-dir>\n");
  return 2;
}

// The full usage, for --help; the short one above is what a mistake gets.
static int help() {
  printf(
      "usage: castdb build <credits.tsv> <data-root>\n"
      "       castdb import [--types movie,tvMovie,...] [--categories actor,actress,...]\n"
      "                     [--adult] <name.basics> <title.basics> <title.principals>\n"
      "                     <data-root>\n"
      "       castdb synth <performers> <films> <credits> <seed> <data-root>\n"
      "       castdb check <data-dir>\n"
      "       castdb find [--limit N] <data-dir> <words...>\n"
      "       castdb --help | --version\n");
  return 0;
}

static int fail(const std::string &problem) {
  fprintf(stderr, "castdb: %s\n", problem.c_str());
  return 1;
}

static int build(const std::string &creditsFile, const std::string &dataRoot) {
  std::string text, reason;
  if (!readRegularFile(creditsFile, &text, &reason, FileKinds::kRegularOrStream)) {
    return fail(creditsFile + ": cannot be read");
  }
  std::istringstream in(text);
  MovieCredits credits;
  std::string problem;
  if (!readCreditList(in, creditsFile, &credits, &problem) ||
      !writeMovieData(credits, dataRoot, &problem)) {
    return fail(problem);
  }
  return 0;
}

// The comma-separated entries of an option's value; false when one is empty.
static bool splitList(const std::string &value, std::vector<std::string> *entries) {
  entries->clear();
  std::istringstream in(value);
  for (std::string entry; std::getline(in, entry, ',');) {
    if (entry.empty()) return false;
    entries->push_back(entry);
  }
  return !entries->empty() && value.back() != ',';
}

static void printSummary(const ImportSummary &summary, const std::string &dataRoot) {
  printf("Wrote %" PRIu64 " performers, %" PRIu64 " films and %" PRIu64 " credits to %s.\n",
         summary.performers, summary.films, summary.credits, dataRoot.c_str());
  printf("Left out:\n");
  printf("  titles without a year: %" PRIu64 "\n", summary.titlesWithoutYear);
  printf("  titles with a year outside %d to %d: %" PRIu64 "\n", kFirstStorableYear,
         kLastStorableYear, summary.titlesOutsideYears);
  printf("  adult titles: %" PRIu64 "\n", summary.adultTitles);
  printf("  titles without a credit of the chosen categories: %" PRIu64 "\n",
         summary.titlesWithoutCredits);
  printf("  credits of performers with no name in name.basics: %" PRIu64 "\n",
         summary.creditsWithoutName);
  printf("  repeated credits of one performer in one film: %" PRIu64 "\n", summary.repeatedCredits);
  printf("  credits over the limit of %d films per performer or cast members per film: %" PRIu64
         "\n",
         kLongestList, summary.creditsOverLimit);
  for (const std::string &note : summary.limitNotes) printf("    %s\n", note.c_str());
  printf("  rows that could not be read: %" PRIu64 "\n", summary.unreadableRows);
}

// castdb import: options first, then the three files and the data root.
static int import(int argc, char **argv) {
  ImportOptions options;
  options.progress = stderr;
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; i++) {
    std::string argument = argv[i];
    if (argument == "--adult") {
      options.includeAdult = true;
    } else if (argument == "--types" && i + 1 < argc) {
      if (!splitList(argv[++i], &options.titleTypes)) return usage();
    } else if (argument == "--categories" && i + 1 < argc) {
      if (!splitList(argv[++i], &options.categories)) return usage();
    } else if (argument.compare(0, 2, "--") == 0 || arguments.size() == 4) {
      return usage();
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.size() != 4) return usage();
  ImportFiles files{arguments[0], arguments[1], arguments[2]};
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  if (!importTitles(files, options, &credits, &summary, &problem) ||
      !writeMovieData(credits, arguments[3], &problem)) {
    return fail(problem);
  }
  printSummary(summary, arguments[3]);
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

static const size_t kDefaultFindLimit = 20;

enum FindStatus { kSomethingFound = 0, kNothingFound = 1, kFindTrouble = 2 };

static int findUsage() {
  fprintf(stderr, "usage: castdb find [--limit N] <data-dir> <words...>\n");
  return kFindTrouble;
}

// "2 performers match "ada quarry":" and the names shown, one a line.
static void printFound(const char *singular, const char *plural, const FoundNames &found,
                       const std::string &typed) {
  if (found.total == 0) {
    printf("No %s matches \"%s\".\n", singular, typed.c_str());
    return;
  }
  printf("%" PRIu64 " %s %s \"%s\"", found.total, found.total == 1 ? singular : plural,
         found.total == 1 ? "matches" : "match", typed.c_str());
  if (found.shown.size() < found.total) printf("; the first %zu", found.shown.size());
  printf(":\n");
  for (const std::string &name : found.shown) printf("  %s\n", name.c_str());
}

// castdb find: reads the names from the mapped files; nothing is built.
static int find(int argc, char **argv) {
  uint64_t limit = kDefaultFindLimit;
  int first = 0;
  if (argc >= 2 && strcmp(argv[0], "--limit") == 0) {
    if (!parseCount(argv[1], &limit) || limit > UINT32_MAX) return findUsage();
    first = 2;
  }
  if (argc - first < 2) return findUsage();
  std::string dataDir = argv[first];
  std::vector<std::string> words(argv + first + 1, argv + argc);
  std::string typed;
  for (const std::string &word : words) typed += (typed.empty() ? "" : " ") + word;

  TextFolder folder;
  NameQuery query;
  NameSearchResult result;
  std::string problem;
  if (NameQuery::fromTypedWords(words, &folder, &query, &problem) && query.empty()) {
    return findUsage();
  }
  if (!problem.empty() ||
      !searchNames(dataDir, orderOfFolder(dataDir), query, &folder, limit, &result, &problem)) {
    fprintf(stderr, "castdb: %s\n", problem.c_str());
    return kFindTrouble;
  }
  printFound("performer", "performers", result.performers, typed);
  printFound("film", "films", result.films, typed);
  return result.performers.total + result.films.total > 0 ? kSomethingFound : kNothingFound;
}

int main(int argc, char **argv) {
  guardStandardStreams("castdb");
  if (argc == 4 && strcmp(argv[1], "build") == 0) return build(argv[2], argv[3]);
  if (argc >= 2 && strcmp(argv[1], "import") == 0) return import(argc - 2, argv + 2);
  if (argc == 7 && strcmp(argv[1], "synth") == 0) return synth(argv + 2, argv[6]);
  if (argc == 3 && strcmp(argv[1], "check") == 0) return check(argv[2]);
  if (argc >= 2 && strcmp(argv[1], "find") == 0) return find(argc - 2, argv + 2);
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return help();
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("castdb %s\n", SUITE_VERSION);
    return 0;
  }
  return usage();
}
