// castdb: builds the movie programs' data files from a credits list or from the
// public film dataset's files, and checks and searches data files.
//
//   castdb build <credits.tsv> <data-root>   writes <data-root>/little-endian/ and
//                                            <data-root>/big-endian/
//   castdb import [--types T,T...] [--categories C,C...] [--adult]
//                 <name.basics> <title.basics> <title.principals> <data-root>
//                                            the same, from the dataset's files
//   castdb synth <performers> <films> <credits> <seed> <data-root>
//                                            writes an invented database of that
//                                            size, the same for the same seed
//   --no-name-index, right after build, import or synth, writes no name index
//   castdb check <data-root or data-dir>     every byte order of a root; a folder
//                                            named big-endian is read big-endian
//   castdb find [--limit N] <data-root or data-dir> <words...>
//                                            the performers and films whose names
//                                            hold every word, ignoring case,
//                                            accents and apostrophes
//
// A run that fails, or is stopped, leaves the data it found as it was; a run
// that replaced the data says so with status 0, even when the note that the
// lists agree or the name index could not be written.
#include <errno.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "movies/castdb/credit-list.h"
#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/castdb/name-index.h"
#include "movies/castdb/name-search.h"
#include "movies/castdb/synthetic-credits.h"
#include "movies/castdb/title-import.h"
#include "movies/records/data-folder.h"
#include "movies/records/movie-data-format.h"
#include "support/process-hygiene.h"
#include "support/regular-file.h"

static const char kUsage[] =
    "usage: castdb build [--no-name-index] <credits.tsv> <data-root>\n"
    "       castdb import [--no-name-index] [--types movie,tvMovie,...]\n"
    "                     [--categories actor,actress,...] [--adult]\n"
    "                     <name.basics> <title.basics> <title.principals> <data-root>\n"
    "       castdb synth [--no-name-index] <performers> <films> <credits> <seed>\n"
    "                    <data-root>\n"
    "       castdb check <data-root or data-dir>\n"
    "       castdb find [--limit N] <data-root or data-dir> <words...>\n"
    "       castdb --help | --version\n";

// A mistake on the command line: the usage on standard error, status 2.
static int usage() {
  fputs(kUsage, stderr);
  return 2;
}

// --help: the same usage, asked for, on standard output.
static int help() {
  fputs(kUsage, stdout);
  return 0;
}

static int fail(const std::string &problem) {
  fprintf(stderr, "castdb: %s\n", problem.c_str());
  return 1;
}

// Whether a writing run leaves the name index beside the data files.
enum class NameIndexChoice { kWrite, kLeaveOut };

// Why `dataRoot` cannot take a database, naming the folder to write instead,
// or "" when it can: a byte-order folder, or one that holds data files itself.
static std::string whyNoDataRoot(const std::string &dataRoot) {
  std::string folder = withoutTrailingSlashes(dataRoot);
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  if (name == byteOrderFolder(ByteOrder::kLittleEndian) ||
      name == byteOrderFolder(ByteOrder::kBigEndian)) {
    size_t slash = folder.find_last_of('/');
    std::string root = slash == std::string::npos ? "." : folder.substr(0, slash + (slash == 0));
    return "\"" + dataRoot + "\" is a byte-order folder: write to its data root \"" + root + "\"";
  }
  if (holdsDataFiles(dataRoot)) {
    return "\"" + dataRoot +
           "\" holds data files itself: write to a data root, a folder that is to hold " +
           byteOrderFolder(ByteOrder::kLittleEndian) + "/ and " +
           byteOrderFolder(ByteOrder::kBigEndian) + "/";
  }
  return "";
}

// A target that is no data root is refused before any work: status 2, and
// nothing written. 0 when it is one.
static int refuseWrongTarget(const std::string &dataRoot) {
  std::string problem = whyNoDataRoot(dataRoot);
  if (problem.empty()) return 0;
  fprintf(stderr, "castdb: %s\n", problem.c_str());
  return 2;
}

// Removes what an interrupted run left beside the data files, saying so.
static void removeLeftovers(const std::string &dataRoot) {
  for (const std::string &leftover : leftoversOf(dataRoot)) {
    if (removeLeftover(leftover)) {
      fprintf(stderr, "castdb: removed %s, left by an interrupted run\n", leftover.c_str());
    }
  }
}

// Writes `credits` under `dataRoot`, unless they hold no performer and would
// replace a database there: `whyEmpty` then says why, and the old one stays.
// The new database is written beside the old one first; `report` then prints
// what the run has to say, and only when it has all been written out is the
// new database swapped in, so that a run that fails has changed nothing. A
// second run on the same root at once is refused.
static int writeDatabase(const MovieCredits &credits, const std::string &dataRoot,
                         const std::string &whyEmpty, NameIndexChoice indexChoice,
                         const std::function<void()> &report = nullptr) {
  std::string problem;
  if (credits.performers().empty() && rootHoldsData(dataRoot)) {
    return fail(whyEmpty + ", so the database in " + dataRoot + " is kept as it is");
  }
  DataRootLock lock;
  if (!lock.take(dataRoot, &problem)) return fail(problem);
  removeLeftovers(dataRoot);
  PendingMovieData pending;
  std::string noteProblem;
  if (!pending.prepare(credits, dataRoot, &problem, &noteProblem)) return fail(problem);
  if (!noteProblem.empty()) {
    fprintf(stderr, "castdb: warning: %s; castchain will check the lists itself\n",
            noteProblem.c_str());
  }
  // Like the note, the index only saves work: find reads every name without it.
  if (indexChoice == NameIndexChoice::kWrite && !writeNameIndexes(pending.newRoot(), &problem)) {
    fprintf(stderr, "castdb: warning: %s; find will read every name\n", problem.c_str());
  }
  if (report) report();
  // A write error is reported at exit (support/process-hygiene).
  if (fflush(stdout) != 0) return 1;
  if (!pending.commit(&problem)) return fail(problem);
  return 0;
}

static int build(const std::string &creditsFile, const std::string &dataRoot,
                 NameIndexChoice indexChoice) {
  if (int refused = refuseWrongTarget(dataRoot)) return refused;
  std::string text, reason;
  if (!readRegularFile(creditsFile, &text, &reason, FileKinds::kRegularOrStream)) {
    return fail(creditsFile + ": cannot be read: " + reason);
  }
  std::istringstream in(text);
  MovieCredits credits;
  std::string problem;
  if (!readCreditList(in, creditsFile, &credits, &problem)) return fail(problem);
  return writeDatabase(credits, dataRoot, creditsFile + " names no performer", indexChoice);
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
  printf("Names and titles with blanks at either end, written without them: %" PRIu64 "\n",
         summary.trimmedTexts);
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
  for (const std::string &note : summary.unreadableRowNotes) printf("    %s\n", note.c_str());
  if (summary.unreadableRows > summary.unreadableRowNotes.size()) {
    printf("    and %" PRIu64 " more\n",
           summary.unreadableRows - summary.unreadableRowNotes.size());
  }
}

// castdb import: options first, then the three files and the data root.
static int import(int argc, char **argv, NameIndexChoice indexChoice) {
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
  std::string problem;
  if (!knownChoices(options, &problem)) {
    fprintf(stderr, "castdb: %s\n", problem.c_str());
    return 2;
  }
  if (int refused = refuseWrongTarget(arguments[3])) return refused;
  ImportFiles files{arguments[0], arguments[1], arguments[2]};
  MovieCredits credits;
  ImportSummary summary;
  if (!importTitles(files, options, &credits, &summary, &problem)) return fail(problem);
  return writeDatabase(credits, arguments[3],
                       "no credit of the chosen title types and categories was kept", indexChoice,
                       [&] { printSummary(summary, arguments[3]); });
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

static int synth(char **sizes, const std::string &dataRoot, NameIndexChoice indexChoice) {
  uint64_t performers, films, credits, seed;
  if (!parseCount(sizes[0], &performers) || !parseCount(sizes[1], &films) ||
      !parseCount(sizes[2], &credits) || !parseCount(sizes[3], &seed) || performers > UINT32_MAX ||
      films > UINT32_MAX) {
    return usage();
  }
  if (int refused = refuseWrongTarget(dataRoot)) return refused;
  SyntheticScale scale{static_cast<uint32_t>(performers), static_cast<uint32_t>(films), credits,
                       seed};
  MovieCredits movieCredits;
  std::string problem;
  if (!makeSyntheticCredits(scale, &movieCredits, &problem)) return fail(problem);
  return writeDatabase(movieCredits, dataRoot, "no performer was asked for", indexChoice);
}

// Checks each data folder of `path` in turn, down to the first fault, and
// names what an interrupted run left beside a data root.
static int check(const std::string &path) {
  for (const DataFolder &folder : dataFoldersToRead(path, OrdersToRead::kEveryOrder)) {
    std::string report;
    if (!checkMovieData(folder.path, folder.order, &report)) return fail(report);
    printf("%s\n", report.c_str());
  }
  if (dataPathKind(path) == DataPathKind::kDataRoot) {
    for (const std::string &leftover : leftoversOf(path)) {
      printf(
          "%s: left by an interrupted run, or being written; the next build, import or synth "
          "removes it\n",
          leftover.c_str());
    }
  }
  return 0;
}

static const size_t kDefaultFindLimit = 20;

enum FindStatus { kSomethingFound = 0, kNothingFound = 1, kFindTrouble = 2 };

static int findUsage() {
  fprintf(stderr, "usage: castdb find [--limit N] <data-root or data-dir> <words...>\n");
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

// castdb find: reads the names from the mapped files, through the name index
// that build, import and synth leave beside them while it names the files.
static int find(int argc, char **argv) {
  uint64_t limit = kDefaultFindLimit;
  int first = 0;
  if (argc >= 2 && strcmp(argv[0], "--limit") == 0) {
    if (!parseCount(argv[1], &limit) || limit > UINT32_MAX) return findUsage();
    // No file holds more than INT32_MAX names.
    if (limit == 0) limit = INT32_MAX;
    first = 2;
  }
  if (argc - first < 2) return findUsage();
  std::string dataPath = argv[first];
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
  DataFolder data = dataFoldersToRead(dataPath, OrdersToRead::kOneOrder)[0];
  if (!problem.empty() ||
      !searchNames(data.path, data.order, query, &folder, limit, &result, &problem)) {
    fprintf(stderr, "castdb: %s\n", problem.c_str());
    return kFindTrouble;
  }
  printFound("performer", "performers", result.performers, typed);
  printFound("film", "films", result.films, typed);
  return result.performers.total + result.films.total > 0 ? kSomethingFound : kNothingFound;
}

int main(int argc, char **argv) {
  guardStandardStreams("castdb");
  std::string command = argc >= 2 ? argv[1] : "";
  // The commands that write take --no-name-index first; the rest of their
  // arguments follow it as they would without it.
  NameIndexChoice indexChoice = NameIndexChoice::kWrite;
  if ((command == "build" || command == "import" || command == "synth") && argc >= 3 &&
      strcmp(argv[2], "--no-name-index") == 0) {
    indexChoice = NameIndexChoice::kLeaveOut;
    argv[2] = argv[1];
    argc--;
    argv++;
  }
  if (command == "build") return argc == 4 ? build(argv[2], argv[3], indexChoice) : usage();
  if (command == "import") return import(argc - 2, argv + 2, indexChoice);
  if (command == "synth") return argc == 7 ? synth(argv + 2, argv[6], indexChoice) : usage();
  if (command == "check") return argc == 3 ? check(argv[2]) : usage();
  if (command == "find") return find(argc - 2, argv + 2);
  if (command == "--help") return argc == 2 ? help() : usage();
  if (command == "--version") {
    if (argc != 2) return usage();
    printf("castdb %s\n", SUITE_VERSION);
    return 0;
  }
  if (argc >= 2) fprintf(stderr, "castdb: unknown command \"%s\"\n", argv[1]);
  return usage();
}
