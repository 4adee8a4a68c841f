/*
 * Gathers performers, films and the credits joining them in memory, ahead of writing. Each
 * performer and film gets an index on first sight through a map. Credits are deduplicated by a
 * packed pair of indexes, and each side's list grows in the order credits arrive.
 * orderFilmsByYearThenTitle later re-sorts only each performer's films.
 */
#include "movies/movie-credits.h"

#include <algorithm>

#include "movies/movie-data-format.h"

// Empty text and text with a NUL are refused because the files store each name as NUL-terminated
// text.
bool MovieCredits::checkText(std::string_view text, const char *what, std::string *problem) {
  if (text.empty()) {
    *problem = std::string("the ") + what + " is empty";
    return false;
  }
  if (text.find('\0') != std::string_view::npos) {
    *problem = std::string("the ") + what + " holds a NUL byte";
    return false;
  }
  return true;
}

uint32_t MovieCredits::performerIndex(std::string_view name) {
  // emplace leaves an existing entry untouched; for a new name the index stored is the size before
  // push_back, which equals the new element's position.
  auto inserted = performerIndexes_.emplace(std::string(name), performers_.size());
  if (inserted.second) performers_.push_back(Performer{std::string(name), {}});
  return inserted.first->second;
}

uint32_t MovieCredits::filmIndex(std::string_view title, int year) {
  // The NUL separator cannot occur in a checked title, so different title and year pairs give
  // different keys.
  std::string key = std::string(title) + '\0' + std::to_string(year);
  auto inserted = filmIndexes_.emplace(key, films_.size());
  if (inserted.second) films_.push_back(Film{std::string(title), year, {}});
  return inserted.first->second;
}

bool MovieCredits::addPerformer(std::string_view name, std::string *problem) {
  if (!checkText(name, "performer's name", problem)) return false;
  performerIndex(name);
  return true;
}

bool MovieCredits::addCredit(std::string_view name, std::string_view title, int year,
                             std::string *problem) {
  if (!checkText(name, "performer's name", problem) || !checkText(title, "title", problem)) {
    return false;
  }
  // The bounds are those a signed year byte can hold, -128 to 127 around 1900.
  if (year < kFirstStorableYear || year > kLastStorableYear) {
    *problem = "the year " + std::to_string(year) + " is not in 1772 to 2027";
    return false;
  }
  // Looks up without inserting, so a credit refused below adds no performer or film.
  auto knownPerformer = performerIndexes_.find(std::string(name));
  auto knownFilm = filmIndexes_.find(std::string(title) + '\0' + std::to_string(year));
  bool bothKnown = knownPerformer != performerIndexes_.end() && knownFilm != filmIndexes_.end();
  // A repeated credit succeeds without changing anything.
  if (bothKnown &&
      credits_.count(uint64_t{knownPerformer->second} << 32 | knownFilm->second) != 0) {
    return true;
  }
  if (knownPerformer != performerIndexes_.end() &&
      performers_[knownPerformer->second].films.size() >= kLongestList) {
    *problem = "the performer " + std::string(name) + " would have more than 32767 films";
    return false;
  }
  if (knownFilm != filmIndexes_.end() && films_[knownFilm->second].cast.size() >= kLongestList) {
    *problem = "the film " + std::string(title) + " would have more than 32767 performers";
    return false;
  }
  uint32_t performer = performerIndex(name);
  uint32_t film = filmIndex(title, year);
  // The performer index fills the high 32 bits and the film index the low ones, so each pair has a
  // unique key.
  credits_.insert(uint64_t{performer} << 32 | film);
  performers_[performer].films.push_back(film);
  films_[film].cast.push_back(performer);
  return true;
}

void MovieCredits::orderFilmsByYearThenTitle() {
  auto byYearThenTitle = [this](uint32_t a, uint32_t b) {
    const Film &first = films_[a];
    const Film &second = films_[b];
    return first.year != second.year ? first.year < second.year : first.title < second.title;
  };
  for (Performer &performer : performers_) {
    // Casts are not re-sorted; they keep their addition order.
    std::sort(performer.films.begin(), performer.films.end(), byYearThenTitle);
  }
}
