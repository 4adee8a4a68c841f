// castlist: asks for performers and lists, for each, their films and everyone
// they worked with, shortening long lists to their first and last entries.
#include <stdlib.h>

#include <iostream>
#include <string>

#include "movie-build-config.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/records/movie-records.h"
#include "movies/records/performer-listing.h"
#include "support/process-hygiene.h"

static void stall() {
  std::cout << "[Press enter to continue]";
  std::string ignored;
  std::getline(std::cin, ignored);
}

static void queryForActors(const MovieRecords &records) {
  while (true) {
    std::cout << "Please enter the name of an actor or actress (or [enter] to quit): ";
    std::string response;
    if (!std::getline(std::cin, response) || response.empty()) return;
    listAllMoviesAndCostars(response, records, std::cout, stall);
  }
}

// Missing or damaged data ends the program with the message that says why.
static void stop(const std::string &message) {
  std::cerr << message << std::endl;
  exit(1);
}

// --help, --version or a mistake on the command line: what it says, and the
// status to end with.
static int answer(const CommandLineAnswer &answer) {
  (answer.toStandardOutput ? std::cout : std::cerr) << answer.text << std::flush;
  return answer.status;
}

// The listings go through the database's records by offset, over the very files
// that it opened.
int main(int argc, char **argv) {
  guardStandardStreams("castlist");
  std::string named, directory, problem;
  CommandLineAnswer early;
  if (commandLineEndsRun(argc, argv, "castlist", kSuiteVersion, &named, &early)) {
    return answer(early);
  }
  setDamageReporter(stop);
  if (!determinePathToData(named, RootOrder::kFromOstype, &directory, &problem)) stop(problem);
  imdb db(directory);
  if (!movieDataReady(db, &problem)) stop(problem);
  queryForActors(db.data().records());
  return 0;
}
