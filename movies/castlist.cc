// castlist: asks for performers and lists, for each, their films and everyone
// they worked with, shortening long lists to their first and last entries.
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "movies/costar-tally.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/movie-records.h"

static const size_t kNumFilmsToPrint = 10;
static const size_t kNumCostarsToPrint = 10;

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
static void printEntryNumber(size_t position) {
  std::cout << std::setw(5) << position << ".) ";
}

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

// A tally's co-stars as the whole list that the head-and-tail rule walks: it
// counts every position but reads only those it prints.
class CostarList {
 public:
  class iterator {
   public:
    iterator(const CostarTally &tally, size_t position) : tally_(&tally), position_(position) {}
    iterator &operator++() {
      position_++;
      return *this;
    }
    bool operator!=(const iterator &other) const { return position_ != other.position_; }
    const Costar &operator*() const { return tally_->at(position_); }

   private:
    const CostarTally *tally_;
    size_t position_;
  };

  explicit CostarList(const CostarTally &tally) : tally_(tally) {}
  size_t size() const { return tally_.count; }
  iterator begin() const { return iterator(tally_, 0); }
  iterator end() const { return iterator(tally_, tally_.count); }

 private:
  const CostarTally &tally_;
};

static void listCostars(const std::string &player, const MovieRecords &records) {
  CostarTally tally = tallyCostars(records, records.findActor(player), kNumCostarsToPrint);
  std::cout << player << " has worked with " << tally.count << " other people." << std::endl;
  std::cout << "Those other people are:" << std::endl;
  printHeadAndTail(CostarList(tally), kNumCostarsToPrint,
                   [&records](size_t position, const Costar &costar) {
                     printEntryNumber(position);
                     std::cout << records.actorNameView(costar.actorOffset);
                     if (costar.sharedFilms > 1) {
                       std::cout << " (in " << costar.sharedFilms << " different films)";
                     }
                     std::cout << std::endl;
                   });
  stall();
}

static void listAllMoviesAndCostars(const std::string &player, const imdb &db,
                                    const MovieRecords &records) {
  std::vector<film> credits;
  if (!db.getCredits(player, credits) || credits.empty()) {
    std::cout << "We're sorry, but " << player << " doesn't appear to be in our database."
              << std::endl;
    std::cout << "Perhaps someone else?" << std::endl;
    return;
  }
  listMovies(player, credits);
  listCostars(player, records);
}

static void queryForActors(const imdb &db, const MovieRecords &records) {
  while (true) {
    std::cout << "Please enter the name of an actor or actress (or [enter] to quit): ";
    std::string response;
    if (!std::getline(std::cin, response) || response.empty()) return;
    listAllMoviesAndCostars(response, db, records);
  }
}

int main() {
  imdb db(determinePathToData());
  if (!databaseReady(db)) return 1;
  queryForActors(db, MovieRecords(db));
  return 0;
}
