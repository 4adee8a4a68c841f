// castlist: asks for performers and lists, for each, their films and everyone
// they worked with, shortening long lists to their first and last entries.
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "movies/imdb-utils.h"
#include "movies/imdb.h"

static const size_t kNumFilmsToPrint = 10;
static const size_t kNumCostarsToPrint = 10;

// Everyone who shared a film with the queried performer, with the films shared.
typedef std::map<std::string, std::set<film>> costarMap;

static void stall() {
  std::cout << "[Press enter to continue]";
  std::string ignored;
  std::getline(std::cin, ignored);
}

static void printFill() {
  for (int i = 0; i < 5; i++) std::cout << std::endl;
  std::cout << "    .... skipping one or more records... " << std::endl;
  std::cout << std::endl;
}

// Prints the running number of an entry, right-aligned, and ".) ".
static void printEntryNumber(size_t position) { std::cout << std::setw(5) << position << ".) "; }

// Prints `entries` whole when there are at most twice `numToPrint`; otherwise the
// first and last `numToPrint` of them around the fill. Entries keep their position
// in the whole list.
template <typename Entries, typename PrintEntry>
static void printHeadAndTail(const Entries &entries, size_t numToPrint, PrintEntry printEntry) {
  size_t position = 0;
  auto entry = entries.begin();
  for (; entry != entries.end() && position < numToPrint; ++entry) printEntry(++position, *entry);
  if (entry != entries.end()) {
    if (entries.size() > 2 * numToPrint) printFill();
    for (; entries.size() - numToPrint > position; ++entry) position++;
  }
  for (; entry != entries.end(); ++entry) printEntry(++position, *entry);
}

static void listMovies(const std::string &player, const std::vector<film> &credits) {
  std::cout << player << " has starred in " << credits.size() << " films." << std::endl;
  std::cout << "These films are:" << std::endl;
  printHeadAndTail(credits, kNumFilmsToPrint, [](size_t position, const film &movie) {
    printEntryNumber(position);
    std::cout << movie.title << " (" << movie.year << ")" << std::endl;
  });
  stall();
}

static void listCostars(const std::string &player, const std::vector<film> &credits,
                        const imdb &db) {
  costarMap costars;
  std::vector<std::string> cast;
  for (const film &movie : credits) {
    db.getCast(movie, cast);
    for (const std::string &costar : cast) {
      if (costar != player) costars[costar].insert(movie);
    }
  }
  std::cout << player << " has worked with " << costars.size() << " other people." << std::endl;
  std::cout << "Those other people are:" << std::endl;
  printHeadAndTail(costars, kNumCostarsToPrint,
                   [](size_t position, const costarMap::value_type &costar) {
                     printEntryNumber(position);
                     std::cout << costar.first;
                     if (costar.second.size() > 1) {
                       std::cout << " (in " << costar.second.size() << " different films)";
                     }
                     std::cout << std::endl;
                   });
  stall();
}

static void listAllMoviesAndCostars(const std::string &player, const imdb &db) {
  std::vector<film> credits;
  if (!db.getCredits(player, credits) || credits.empty()) {
    std::cout << "We're sorry, but " << player << " doesn't appear to be in our database."
              << std::endl;
    std::cout << "Perhaps someone else?" << std::endl;
    return;
  }
  listMovies(player, credits);
  listCostars(player, credits, db);
}

static void queryForActors(const imdb &db) {
  while (true) {
    std::cout << "Please enter the name of an actor or actress (or [enter] to quit): ";
    std::string response;
    if (!std::getline(std::cin, response) || response.empty()) return;
    listAllMoviesAndCostars(response, db);
  }
}

int main() {
  imdb db(determinePathToData());
  if (!databaseReady(db)) return 1;
  queryForActors(db);
  return 0;
}
