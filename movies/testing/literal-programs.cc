/*
 * Produces as text what castlist and castchain print, using only the imdb lookups. castlist lists
 * a performer's films, then the co-stars gathered from each film's cast; both lists go through one
 * head-and-tail rule, and each ends with the pause prompt. castchain runs a breadth-first search
 * over a queue of whole paths, marks each film and performer the first time one is reached, and
 * gives up past six links.
 */
#include "movies/testing/literal-programs.h"

#include <iomanip>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "movies/path.h"

namespace {

const unsigned kNumFilmsToPrint = 10;
const unsigned kNumCostarsToPrint = 10;
const int kMaxDegreeOfSeparation = 6;

void stall(std::ostream &out) { out << "[Press enter to continue]"; }

void printFill(std::ostream &out) {
  for (int i = 0; i < 5; i++) out << std::endl;
  out << "    .... skipping one or more records... " << std::endl;
  out << std::endl;
}

// The head-and-tail rule of castlist, step by step.
template <typename Container, typename PrintEntry>
void printHeadAndTail(std::ostream &out, const Container &entries, unsigned numToPrint,
                      PrintEntry printEntry) {
  size_t n = entries.size();
  size_t count = 0;  // printed or stepped over
  auto entry = entries.begin();
  while (entry != entries.end() && count < numToPrint) {
    count++;
    out << std::setw(5) << count << ".) ";
    printEntry(*entry);
    ++entry;
  }
  // Past the head, the fill banner appears only when there are more than twice numToPrint entries,
  // and the loop steps over entries, still counting, until exactly numToPrint remain. With 25
  // entries and 10 to print, 1 to 10 print, then the banner, 11 to 15 are skipped and 16 to 25
  // print. With 15 entries there is no banner and no skip, so 11 to 15 print.
  if (entry != entries.end()) {
    if (n > 2 * numToPrint) printFill(out);
    while (n - numToPrint > count) {
      count++;
      ++entry;
    }
  }
  while (entry != entries.end()) {
    count++;
    out << std::setw(5) << count << ".) ";
    printEntry(*entry);
    ++entry;
  }
}

void listMovies(std::ostream &out, const std::string &player, const std::vector<film> &credits) {
  out << player << " has starred in " << credits.size() << " films." << std::endl;
  out << "These films are:" << std::endl;
  printHeadAndTail(out, credits, kNumFilmsToPrint, [&](const film &movie) {
    out << movie.title << " (" << movie.year << ")" << std::endl;
  });
  stall(out);
}

void listCostars(std::ostream &out, const std::string &player, const std::vector<film> &credits,
                 const imdb &db) {
  // Co-stars come out in std::string order, which is byte order; each one keeps a set of films, so
  // a film that reaches them twice counts once in the "different films" note.
  std::map<std::string, std::set<film>> costars;
  for (const film &movie : credits) {
    std::vector<std::string> cast;
    db.getCast(movie, cast);
    for (const std::string &name : cast) {
      if (name != player) costars[name].insert(movie);
    }
  }
  out << player << " has worked with " << costars.size() << " other people." << std::endl;
  out << "Those other people are:" << std::endl;
  printHeadAndTail(out, costars, kNumCostarsToPrint,
                   [&](const std::pair<const std::string, std::set<film>> &costar) {
                     out << costar.first;
                     if (costar.second.size() > 1) {
                       out << " (in " << costar.second.size() << " different films)";
                     }
                     out << std::endl;
                   });
  stall(out);
}

}  // namespace

std::string literalCastlistAnswer(const imdb &db, const std::string &player) {
  std::ostringstream out;
  std::vector<film> credits;
  // A known performer with no credits gets the same apology as an unknown name.
  if (!db.getCredits(player, credits) || credits.empty()) {
    out << "We're sorry, but " << player << " doesn't appear to be in our database." << std::endl;
    out << "Perhaps someone else?" << std::endl;
    return out.str();
  }
  listMovies(out, player, credits);
  listCostars(out, player, credits, db);
  return out.str();
}

std::string literalCastchainAnswer(const imdb &db, std::string source, std::string dest) {
  std::ostringstream out;
  std::list<path> shortestPaths;
  std::set<film> filmsAlreadyUsed;
  std::set<std::string> actorsAlreadyUsed;
  bool searchingInReverse = false;
  std::vector<film> sourceCredits, destCredits;
  db.getCredits(source, sourceCredits);
  db.getCredits(dest, destCredits);
  // The search starts from whichever side has fewer credits, keeping the given order on a tie, and
  // a found path is turned back before it is printed.
  if (sourceCredits.size() > destCredits.size()) {
    std::swap(source, dest);
    searchingInReverse = true;
  }
  shortestPaths.push_back(path(source));
  actorsAlreadyUsed.insert(source);
  // Paths enter the queue in order of length, so once the front path has more than six links no
  // later path can be shorter, and the search ends.
  while (!shortestPaths.empty() && shortestPaths.front().getLength() <= kMaxDegreeOfSeparation) {
    path shortestSoFar = shortestPaths.front();
    shortestPaths.pop_front();
    std::string connectingPlayer = shortestSoFar.getLastPlayer();
    std::vector<film> connectingCredits;
    db.getCredits(connectingPlayer, connectingCredits);
    for (const film &movie : connectingCredits) {
      // Each film is opened only once, by the first path to reach it.
      if (!filmsAlreadyUsed.insert(movie).second) continue;
      std::vector<std::string> costars;
      db.getCast(movie, costars);
      for (const std::string &costar : costars) {
        // A performer is marked when first seen rather than when dequeued, so the first path to
        // reach dest is a shortest one and is printed at once.
        if (!actorsAlreadyUsed.insert(costar).second) continue;
        path extendedPath = shortestSoFar;
        extendedPath.addConnection(movie, costar);
        if (costar == dest) {
          if (searchingInReverse) extendedPath.reverse();
          out << std::endl << extendedPath << std::endl;
          return out.str();
        }
        shortestPaths.push_back(extendedPath);
      }
    }
  }
  out << std::endl << "No path between those two people could be found." << std::endl << std::endl;
  return out.str();
}
