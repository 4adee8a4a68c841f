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
//   --no-name-index, with build, import or synth, writes no name index; options
//   may come anywhere among the operands, and "--" ends them
//   castdb check <data-root or data-dir>     every byte order of a root; a folder
//                                            named big-endian is read big-endian
//   castdb find [--limit N] <data-root or data-dir> <words...>
//                                            the performers and films whose names
//                                            hold every word, ignoring case,
//                                            accents and apostrophes
//
// A run that fails leaves the data it found as it was; a run that replaced the
// data says so with status 0, even when the note that the lists agree or the
// name index could not be written.
#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "movies/castdb/castdb-arguments.h"
#include "movies/castdb/counted.h"
#include "movies/castdb/credit-list.h"
#include "movies/castdb/data-folders.h"
#include "movies/castdb/movie-credits.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/castdb/name-index.h"
#include "movies/castdb/name-search.h"
#include "movies/castdb/synthetic-credits.h"
#include "movies/castdb/title-import.h"
#include "movies/records/movie-data-format.h"
#include "support/process-hygiene.h"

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

static const char kFindUsage[] =
    "usage: castdb find [--limit N] <data-root or data-dir> <words...>\n";

// A mistake on the command line: the line that names it, if any, then the
// usage (find's own for find) on standard error, status 2.
static int usageMistake(CastdbCommand command, const std::string &mistake) {
  if (!mistake.empty()) fprintf(stderr, "castdb: %s\n", mistake.c_str());
  fputs(command == CastdbCommand::kFind ? kFindUsage : kUsage, stderr);
  return 2;
}

static int fail(const std::string &problem) {
  fprintf(stderr, "castdb: %s\n", problem.c_str());
  return 1;
}

// Removes the index of each byte order's folder. The new files already void an
// old one; it goes so that leaving the index out gives its space back. One that
// cannot be removed is a warning, as an index that cannot be written is.
static void removeNameIndexes(const std::string &dataRoot) {
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    std::string index = dataRoot + "/" + byteOrderFolder(order) + "/" + kNameIndexName;
    if (unlink(index.c_str()) != 0 && errno != ENOENT) {
      fprintf(stderr, "castdb: warning: cannot remove the old %s: %s\n", index.c_str(),
              strerror(errno));
    }
  }
}

// Writes `credits` under `dataRoot`, unless they hold no performer and would
// replace a database there: `whyEmpty` then says why, and the old one stays.
static int writeDatabase(const MovieCredits &credits, const std::string &dataRoot,
                         const std::string &whyEmpty, bool writeNameIndex) {
  if (credits.performers().empty() && rootHoldsData(dataRoot)) {
    return fail(whyEmpty + ", so the database in " + dataRoot + " is kept as it is");
  }
  std::string problem, noteProblem;
  if (!writeMovieData(credits, dataRoot, &problem, &noteProblem)) return fail(problem);
  if (!noteProblem.empty()) {
    fprintf(stderr, "castdb: warning: %s; castchain will check the lists itself\n",
            noteProblem.c_str());
  }
  if (!writeNameIndex) {
    removeNameIndexes(dataRoot);
    return 0;
  }
  // Like the note, the index only saves work: find reads every name without it.
  if (!writeNameIndexes(dataRoot, &problem)) {
    fprintf(stderr, "castdb: warning: %s; find will read every name\n", problem.c_str());
  }
  return 0;
}

static int build(const std::string &creditsFile, const std::string &dataRoot, bool writeNameIndex) {
  MovieCredits credits;
  std::vector<std::string> problems;
  if (!readCreditList(creditsFile, &credits, &problems)) {
    for (const std::string &problem : problems) fprintf(stderr, "castdb: %s\n", problem.c_str());
    return 1;
  }
  return writeDatabase(credits, dataRoot, creditsFile + " names no performer", writeNameIndex);
}

static void printSummary(const ImportSummary &summary, const std::string &dataRoot) {
  printf("Wrote %s, %s and %s to %s.\n", counted(summary.performers, "performer").c_str(),
         counted(summary.films, "film").c_str(), counted(summary.credits, "credit").c_str(),
         dataRoot.c_str());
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

// castdb import: the three files into the data root, then what was kept.
static int import(const CastdbArguments &arguments) {
  ImportOptions options = arguments.import;
  options.progress = stderr;
  std::string problem;
  // The values are named with those the files use, which say more than the usage.
  if (!knownChoices(options, &problem)) {
    fprintf(stderr, "castdb: %s\n", problem.c_str());
    return 2;
  }
  const std::vector<std::string> &files = arguments.operands;
  MovieCredits credits;
  ImportSummary summary;
  if (!importTitles({files[0], files[1], files[2]}, options, &credits, &summary, &problem)) {
    return fail(problem);
  }
  int status = writeDatabase(credits, files[3],
                             "no credit of the chosen title types and categories was kept",
                             arguments.writeNameIndex);
  if (status == 0) printSummary(summary, files[3]);
  return status;
}

static int synth(const CastdbArguments &arguments) {
  MovieCredits credits;
  std::string problem;
  if (!makeSyntheticCredits(arguments.scale, &credits, &problem)) return fail(problem);
  return writeDatabase(credits, arguments.operands[4], "no performer was asked for",
                       arguments.writeNameIndex);
}

// Checks each data folder of `path` in turn, down to the first fault.
static int check(const std::string &path) {
  for (const DataFolder &folder : dataFoldersToRead(path, OrdersToRead::kEveryOrder)) {
    std::string report;
    if (!checkMovieData(folder.path, folder.order, &report)) return fail(report);
    printf("%s\n", report.c_str());
  }
  return 0;
}

enum FindStatus { kSomethingFound = 0, kNothingFound = 1, kFindTrouble = 2 };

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
static int find(const CastdbArguments &arguments) {
  std::vector<std::string> words(arguments.operands.begin() + 1, arguments.operands.end());
  std::string typed;
  for (const std::string &word : words) typed += (typed.empty() ? "" : " ") + word;

  TextFolder folder;
  NameQuery query;
  NameSearchResult result;
  std::string problem;
  if (NameQuery::fromTypedWords(words, &folder, &query, &problem) && query.empty()) {
    return usageMistake(arguments.command, "no letter or digit to find in \"" + typed + "\"");
  }
  DataFolder data = dataFoldersToRead(arguments.operands[0], OrdersToRead::kOneOrder)[0];
  if (!problem.empty() ||
      !searchNames(data.path, data.order, query, &folder, arguments.findLimit, &result, &problem)) {
    fprintf(stderr, "castdb: %s\n", problem.c_str());
    return kFindTrouble;
  }
  printFound("performer", "performers", result.performers, typed);
  printFound("film", "films", result.films, typed);
  return result.performers.total + result.films.total > 0 ? kSomethingFound : kNothingFound;
}

int main(int argc, char **argv) {
  guardStandardStreams("castdb");
  CastdbArguments arguments;
  std::string mistake;
  if (!parseCastdbArguments(argc, argv, &arguments, &mistake)) {
    return usageMistake(arguments.command, mistake);
  }
  const std::vector<std::string> &operands = arguments.operands;
  switch (arguments.command) {
    case CastdbCommand::kBuild:
      return build(operands[0], operands[1], arguments.writeNameIndex);
    case CastdbCommand::kImport:
      return import(arguments);
    case CastdbCommand::kSynth:
      return synth(arguments);
    case CastdbCommand::kCheck:
      return check(operands[0]);
    case CastdbCommand::kFind:
      return find(arguments);
    case CastdbCommand::kHelp:
      fputs(kUsage, stdout);
      return 0;
    case CastdbCommand::kVersion:
      printf("castdb %s\n", SUITE_VERSION);
      return 0;
  }
  return 2;
}
