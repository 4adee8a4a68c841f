/*
 * Prints castlist's answer for one performer. It looks the name up once, then prints the credit
 * list and the co-star tally by offset through MovieRecords, calling `pause` after each list. Both
 * lists go through printHeadAndTail over a ListedEntries, which counts every position but builds
 * only the entries it prints, so at most twice the print limit are decoded.
 */
#include "movies/records/performer-listing.h"

#include <iomanip>

#include "movies/records/costar-tally.h"
#include "movies/records/performer-listing_testing.h"

namespace {

// Marks where entries were skipped: five blank lines, the notice, then one blank line.
void printFill(std::ostream &out) {
  for (int i = 0; i < 5; i++) out << std::endl;
  out << "    .... skipping one or more records... " << std::endl;
  out << std::endl;
}

// Prints the running number of an entry, right-aligned, and ".) ".
void printEntryNumber(std::ostream &out, size_t position) {
  out << std::setw(5) << position << ".) ";
}

// Prints `entries` whole when there are at most twice `numToPrint`; otherwise the
// first and last `numToPrint` of them around the fill. Entries keep their position
// in the whole list.
template <typename Entries, typename PrintEntry>
void printHeadAndTail(std::ostream &out, const Entries &entries, size_t numToPrint,
                      PrintEntry printEntry) {
  size_t position = 0;
  auto entry = entries.begin();
  for (; entry != entries.end() && position < numToPrint; ++entry) printEntry(++position, *entry);
  // Example with 25 entries and numToPrint 10: the head prints 1 to 10, the fill follows, the skip
  // loop moves position to 15, and the tail prints 16 to 25. With 15 entries there is no fill and
  // no skip, so 11 to 15 follow.
  if (entry != entries.end()) {
    if (entries.size() > 2 * numToPrint) printFill(out);
    // Only advances, never dereferences, so skipped entries are never built. The subtraction
    // cannot wrap, because this branch runs only when there are more than numToPrint entries.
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
    // Compares positions only, so begin() reaches end() after exactly size() increments.
    bool operator!=(const iterator &other) const { return position_ != other.position_; }
    // Builds the entry on each dereference; printHeadAndTail dereferences each printed position
    // once.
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

void listMovies(const std::string &player, const MovieRecords::List &credits,
                const MovieRecords &records, std::ostream &out) {
  out << player << " has starred in " << credits.size() << " films." << std::endl;
  out << "These films are:" << std::endl;
  // credits[position] is a movie record offset; records.movie decodes its title and year only for
  // printed positions.
  ListedEntries films(credits.size(),
                      [&](size_t position) { return records.movie(credits[position]); });
  printHeadAndTail(out, films, kNumFilmsToPrint, [&out](size_t position, const film &movie) {
    printEntryNumber(out, position);
    out << movie.title << " (" << movie.year << ")" << std::endl;
  });
}

void listCostars(const std::string &player, int32_t actorOffset, const MovieRecords &records,
                 std::ostream &out, const IdentitySchedule &schedule) {
  // The tally is counted with the co-star print limit and resolves records on `schedule`.
  CostarTally tally = tallyCostars(records, actorOffset, kNumCostarsToPrint, schedule);
  out << player << " has worked with " << tally.count << " other people." << std::endl;
  out << "Those other people are:" << std::endl;
  ListedEntries costars(tally.count, [&](size_t position) { return tally.at(position); });
  printHeadAndTail(out, costars, kNumCostarsToPrint,
                   [&records, &out](size_t position, const Costar &costar) {
                     printEntryNumber(out, position);
                     out << records.actorNameView(costar.actorOffset);
                     // A co-star met in a single shared film gets no film count.
                     if (costar.sharedFilms > 1) {
                       out << " (in " << costar.sharedFilms << " different films)";
                     }
                     out << std::endl;
                   });
}

}  // namespace

void listAllMoviesAndCostars(const std::string &player, const MovieRecords &records,
                             std::ostream &out, const std::function<void()> &pause) {
  // With readWhole false, the programs' schedule leaves out the whole-table read of step 3.
  listAllMoviesAndCostarsOnSchedule(player, records, out, pause,
                                    IdentitySchedule::scaledTo(records, false));
}

void listAllMoviesAndCostarsOnSchedule(const std::string &player, const MovieRecords &records,
                                       std::ostream &out, const std::function<void()> &pause,
                                       const IdentitySchedule &schedule) {
  int32_t actorOffset = records.lookUpActor(player);
  // An unknown name (-1) and a performer with no credits get the same apology.
  if (actorOffset < 0 || records.credits(actorOffset).size() == 0) {
    out << "We're sorry, but " << player << " doesn't appear to be in our database." << std::endl;
    out << "Perhaps someone else?" << std::endl;
    return;
  }
  listMovies(player, records.credits(actorOffset), records, out);
  pause();
  listCostars(player, actorOffset, records, out, schedule);
  pause();
}
