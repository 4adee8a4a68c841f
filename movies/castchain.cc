// castchain: asks for two performers and prints a shortest chain of shared films
// that links them, searching breadth-first up to a fixed length.
#include <iostream>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/path.h"
#include "support/platform.h"

// Chains at the head of the queue are extended while they have at most this many
// connections, so a printed chain has at most one more.
static const int kMaxDegreeOfSeparation = 6;

// The Solaris build reads its fixed big-endian folder whatever OSTYPE says.
static std::string dataDirectory() {
  if (kSolarisBuild) return std::string(MOVIE_DATA_ROOT) + "big-endian";
  return determinePathToData();
}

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

static void generateShortestPath(const imdb &db, std::string source, std::string dest) {
  std::list<path> shortestPaths;
  std::set<film> filmsAlreadyUsed;
  std::set<std::string> actorsAlreadyUsed;
  bool searchingInReverse = false;

  // Starting from the performer with fewer films keeps the first level small.
  std::vector<film> sourceCredits, destCredits;
  db.getCredits(source, sourceCredits);
  db.getCredits(dest, destCredits);
  if (sourceCredits.size() > destCredits.size()) {
    std::swap(source, dest);
    searchingInReverse = true;
  }

  shortestPaths.push_back(path(source));
  actorsAlreadyUsed.insert(source);
  std::vector<film> connectingCredits;
  std::vector<std::string> costars;
  while (!shortestPaths.empty() && shortestPaths.front().getLength() <= kMaxDegreeOfSeparation) {
    path shortestSoFar = shortestPaths.front();
    shortestPaths.pop_front();
    db.getCredits(shortestSoFar.getLastPlayer(), connectingCredits);
    for (const film &movie : connectingCredits) {
      if (!filmsAlreadyUsed.insert(movie).second) continue;
      db.getCast(movie, costars);
      for (const std::string &costar : costars) {
        if (!actorsAlreadyUsed.insert(costar).second) continue;
        path extendedPath = shortestSoFar;
        extendedPath.addConnection(movie, costar);
        if (costar == dest) {
          if (searchingInReverse) extendedPath.reverse();
          std::cout << std::endl << extendedPath << std::endl;
          return;
        }
        shortestPaths.push_back(extendedPath);
      }
    }
  }
  std::cout << std::endl
            << "No path between those two people could be found." << std::endl
            << std::endl;
}

int main() {
  imdb db(dataDirectory());
  if (!databaseReady(db)) return 1;
  while (true) {
    std::string source = promptForActor("Please enter the name of the start actor", db);
    if (source.empty()) break;
    std::string target = promptForActor("Now enter the name fo the target actor", db);
    if (target.empty()) break;
    if (source == target) {
      std::cout << "Good one.  This is only interesting if you specify two different people. :"
                << std::endl;
    } else {
      generateShortestPath(db, source, target);
    }
  }
  std::cout << "Thanks for playing!" << std::endl;
  return 0;
}
