/*
 * Writes accepted credits out as data files and reads them back. checkReadsBack has writeMovieData
 * write under the scratch folder, and checkSound runs the checker on each byte order's folder and
 * matches its one-line report word for word. Then the imdb opened on the kDataByteOrder folder
 * must give, for each performer, the films that the performer's indices name, and for each film
 * the performers that its cast indices name, in stored order. filmOf builds the film key that both
 * directions are compared with.
 */
#include "fuzz/movie-readback.h"

#include <string>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "movies/castdb/counted.h"
#include "movies/castdb/movie-data-check.h"
#include "movies/castdb/movie-data-writer.h"
#include "movies/imdb-utils.h"
#include "movies/imdb.h"
#include "movies/records/movie-data.h"

// The movie library's build settings, which a program's main file gives: the
// targets read only the folders they write, never a data root.
const char kMovieDataRoot[] = "";
const char kMovieDataRootBesideProgram[] = "";

namespace {

// The stored year becomes its decimal text, so 1999 compares as "1999", the form a film key is
// built with here.
film filmOf(const MovieCredits::Film &stored) {
  return film{stored.title, std::to_string(stored.year)};
}

void checkSound(const std::string &root, ByteOrder order, const MovieCredits &credits) {
  std::string folder = root + "/" + byteOrderFolder(order);
  std::string report;
  if (!checkMovieData(folder, order, &report)) fuzzFault("written data is not sound: " + report);
  // The checker's report must give the folder, then the performer and film counts taken from the
  // credits, then the byte order's folder name, joined exactly as built here.
  std::string expected = folder + ": sound, " + counted(credits.performers().size(), "performer") +
                         " and " + counted(credits.films().size(), "film") + ", " +
                         byteOrderFolder(order);
  if (report != expected) fuzzFault("checker says \"" + report + "\", not \"" + expected + "\"");
}

}  // namespace

void checkReadsBack(const MovieCredits &credits) {
  const std::string root = scratchFolder() + "/written";
  std::string problem;
  if (!writeMovieData(credits, root, &problem))
    fuzzFault("cannot write accepted credits: " + problem);
  checkSound(root, ByteOrder::kLittleEndian, credits);
  checkSound(root, ByteOrder::kBigEndian, credits);

  // Only the folder for kDataByteOrder is read back through imdb; the other byte order is checked
  // by the checker alone.
  const std::string folder = root + "/" + byteOrderFolder(kDataByteOrder);
  imdb db(folder);
  std::string damage;
  if (!movieDataReady(db, &damage)) {
    fuzzFault("written data does not open: " + damage);
  }
  std::vector<film> films;
  for (const MovieCredits::Performer &performer : credits.performers()) {
    if (!db.getCredits(performer.name, films)) fuzzFault("no credits for " + performer.name);
    bool same = films.size() == performer.films.size();
    for (size_t i = 0; same && i < films.size(); i++) {
      same = films[i] == filmOf(credits.films()[performer.films[i]]);
    }
    if (!same) fuzzFault("the films of " + performer.name + " read back otherwise");
  }
  std::vector<std::string> players;
  for (const MovieCredits::Film &stored : credits.films()) {
    if (!db.getCast(filmOf(stored), players)) fuzzFault("no cast for " + stored.title);
    bool same = players.size() == stored.cast.size();
    for (size_t i = 0; same && i < players.size(); i++) {
      same = players[i] == credits.performers()[stored.cast[i]].name;
    }
    if (!same) fuzzFault("the cast of " + stored.title + " reads back otherwise");
  }
}
