// castlist: asks for performers and lists, for each, their films and everyone
// they worked with, shortening long lists to their first and last entries.
#include <stdlib.h>

#include <iomanip>
#include <iostream>
#include <string>

#include "movie-build-config.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/records/costar-tally.h"
#include "movies/records/movie-data-folder.h"
#include "movies/records/movie-records.h"
#include "support/process-hygiene.h"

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

// A list of which only the entries the head-and-tail rule prints are ever made:
// it counts every position but asks `entryAt` only for those.
template <typename EntryAt>
class ListedEntries {
 public:
  class iterator {
   public:
    iterator(const ListedEntries &list, size_t position) : list_(&list), position_(position) {}
    iterator &operator++() {
      position_++;
      return *this;
    }
    bool operator!=(const iterator &other) const { return position_ != other.position_; }
    auto operator*() const { return list_->entryAt_(position_); }

   private:
    const ListedEntries *list_;
    size_t position_;
  };

  ListedEntries(size_t size, EntryAt entryAt) : size_(size), entryAt_(entryAt) {}
  size_t size() const { return size_; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, size_); }

 private:
  size_t size_;
  EntryAt entryAt_;
};

static void listMovies(const std::string &player, const MovieRecords::List &credits,
                       const MovieRecords &records) {
  std::cout << player << " has starred in " << credits.size() << " films." << std::endl;
  std::cout << "These films are:" << std::endl;
  ListedEntries films(credits.size(),
                      [&](size_t position) { return records.movie(credits[position]); });
  printHeadAndTail(films, kNumFilmsToPrint, [](size_t position, const film &movie) {
    printEntryNumber(position);
    std::cout << movie.title << " (" << movie.year << ")" << std::endl;
  });
  stall();
}

static void listCostars(const std::string &player, int32_t actorOffset,
                        const MovieRecords &records) {
  CostarTally tally = tallyCostars(records, actorOffset, kNumCostarsToPrint);
  std::cout << player << " has worked with " << tally.count << " other people." << std::endl;
  std::cout << "Those other people are:" << std::endl;
  ListedEntries costars(tally.count, [&](size_t position) { return tally.at(position); });
  printHeadAndTail(costars, kNumCostarsToPrint, [&records](size_t position, const Costar &costar) {
    printEntryNumber(position);
    std::cout << records.actorNameView(costar.actorOffset);
    if (costar.sharedFilms > 1) std::cout << " (in " << costar.sharedFilms << " different films)";
    std::cout << std::endl;
  });
  stall();
}

// Lists and counts go through the records by offset: a performer with thousands
// of films costs a walk over their casts, and only printed entries are decoded.
static void listAllMoviesAndCostars(const std::string &player, const MovieRecords &records) {
  int32_t actorOffset = records.findActor(player);
  if (actorOffset < 0 || records.credits(actorOffset).size() == 0) {
    std::cout << "We're sorry, but " << player << " doesn't appear to be in our database."
              << std::endl;
    std::cout << "Perhaps someone else?" << std::endl;
    return;
  }
  listMovies(player, records.credits(actorOffset), records);
  listCostars(player, actorOffset, records);
}

static void queryForActors(const MovieRecords &records) {
  while (true) {
    std::cout << "Please enter the name of an actor or actress (or [enter] to quit): ";
    std::string response;
    if (!std::getline(std::cin, response) || response.empty()) return;
    listAllMoviesAndCostars(response, records);
  }
}

// Missing or damaged data ends the program with the message that says why.
static void stop(const std::string &message) {
  std::cerr << message << std::endl;
  exit(1);
}

// The lookups go through the folder's records by offset; the database is what
// tells whether the data files are there at all.
int main() {
  guardStandardStreams("castlist");
  setDamageReporter(stop);
  const std::string directory = determinePathToData();
  imdb db(directory);
  MovieDataFolder data(directory);
  std::string problem;
  if (!movieDataReady(db, data, &problem)) stop(problem);
  queryForActors(data.records());
  return 0;
}
