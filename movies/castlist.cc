// castlist: asks for performers and lists, for each, their films and everyone
// they worked with, shortening long lists to their first and last entries.
#include <iostream>
#include <string>

#include "movie-build-config.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/movie-records.h"
#include "movies/performer-listing.h"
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

int main() {
  guardStandardStreams("castlist");
  imdb db(determinePathToData());
  if (!databaseReady(db)) return 1;
  queryForActors(MovieRecords(db));
  return 0;
}
