// castchain: asks for two performers and prints a shortest chain of shared films
// that links them, searching breadth-first up to a fixed length.
#include <stdlib.h>

#include <iostream>
#include <string>
#include <vector>

#include "movie-build-config.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/path.h"
#include "movies/records/chain-search.h"
#include "movies/records/movie-records.h"
#include "support/platform.h"
#include "support/process-hygiene.h"

// Asks until the database knows the name typed; returns it, or "" to stop.
static std::string promptForActor(const std::string &prompt, const imdb &db) {
  std::vector<film> credits;
  while (true) {
    std::cout << prompt << " [or just hit enter to quit]: ";
    std::string response;
    std::getline(std::cin, response);
    if (response.empty() || db.getCredits(response, credits)) return response;
    std::cout << "We couldn't find \"" << response << "\" in the movie database. "
              << "Please try again." << std::endl;
  }
}

// Prints a shortest chain from `source` to `dest`, framed by blank lines, or
// says that none exists within the length limit.
static void generateShortestPath(const MovieRecords &records, const std::string &source,
                                 const std::string &dest) {
  printShortestChain(records, source, dest, std::cout);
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

// The Solaris build reads the big-endian folder of a data root whatever OSTYPE
// says.
static const RootOrder kRootOrder = kSolarisBuild ? RootOrder::kBigEndian : RootOrder::kFromOstype;

int main(int argc, char **argv) {
  guardStandardStreams("castchain");
  std::string named, directory, problem;
  CommandLineAnswer early;
  if (commandLineEndsRun(argc, argv, "castchain", kSuiteVersion, &named, &early)) {
    return answer(early);
  }
  setDamageReporter(stop);
  if (!determinePathToData(named, kRootOrder, &directory, &problem)) stop(problem);
  imdb db(directory);
  if (!movieDataReady(db, &problem)) stop(problem);
  const MovieRecords &records = db.data().records();
  while (true) {
    std::string source = promptForActor("Please enter the name of the start actor", db);
    if (source.empty()) break;
    std::string target = promptForActor("Now enter the name fo the target actor", db);
    if (target.empty()) break;
    if (source == target) {
      std::cout << "Good one.  This is only interesting if you specify two different people. :"
                << std::endl;
    } else {
      generateShortestPath(records, source, target);
    }
  }
  std::cout << "Thanks for playing!" << std::endl;
  return 0;
}
