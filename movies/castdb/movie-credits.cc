/*
 * Keeps performers and films in vectors in the order they were first added. Hash maps from name
 * and from filmKey to index let a repeat reuse its entry, and a set of performer-film pairs stores
 * each credit once. addCredit makes every check before it changes anything, which keeps the
 * vectors, maps and set in step.
 */
#include "movies/castdb/movie-credits.h"

#include <algorithm>

#include "movies/records/movie-data-format.h"

bool MovieCredits::checkText(std::string_view text, const char *what, std::string *problem) {
  // The checks run empty, then length, then NUL, and the first that fails names the problem.
  if (text.empty()) {
    *problem = std::string("the ") + what + " is empty";
    return false;
  }
  if (text.size() > kLongestText) {
    *problem =
        std::string("the ") + what + " is longer than " + std::to_string(kLongestText) + " bytes";
    return false;
  }
  if (text.find('\0') != std::string_view::npos) {
    *problem = std::string("the ") + what + " holds a NUL byte";
    return false;
  }
  return true;
}

std::string MovieCredits::filmKey(std::string_view title, int year) {
  std::string key;
  key.reserve(title.size() + 3);
  // checkText refuses a title with a NUL, so the NUL ends the title and each key maps back to one
  // title and year. Example: Zinc in 2001 gives "Zinc", a NUL, then the byte 229.
  key.append(title).push_back('\0');
  key.push_back(static_cast<char>(year - kFirstStorableYear));  // 0 to 255
  return key;
}

bool MovieCredits::addPerformer(std::string_view name, std::string *problem) {
  if (!checkText(name, "performer's name", problem)) return false;
  // emplace inserts only a name not seen before, with the index the new entry will take; a
  // performer who is declared again or already credited is left as is.
  if (performerIndexes_.emplace(std::string(name), performers_.size()).second) {
    performers_.push_back(Performer{std::string(name), {}});
  }
  return true;
}

bool MovieCredits::addCredit(std::string_view name, std::string_view title, int year,
                             std::string *problem) {
  if (!checkText(name, "performer's name", problem) || !checkText(title, "title", problem)) {
    return false;
  }
  if (year < kFirstStorableYear || year > kLastStorableYear) {
    *problem = "the year " + std::to_string(year) + " is not in 1772 to 2027";
    return false;
  }
  std::string performerKey(name);
  std::string movieKey = filmKey(title, year);
  auto knownPerformer = performerIndexes_.find(performerKey);
  auto knownFilm = filmIndexes_.find(movieKey);
  bool newPerformer = knownPerformer == performerIndexes_.end();
  bool newFilm = knownFilm == filmIndexes_.end();
  // A repeated credit returns true before the list limits are checked, so it passes even when
  // either list is full.
  if (!newPerformer && !newFilm &&
      credits_.count(uint64_t{knownPerformer->second} << 32 | knownFilm->second) != 0) {
    return true;
  }
  // Only a known performer or film can have a full list, because a new one starts empty.
  if (!newPerformer && performers_[knownPerformer->second].films.size() >= kLongestList) {
    *problem = "the performer " + performerKey + " would have more than 32767 films";
    return false;
  }
  if (!newFilm && films_[knownFilm->second].cast.size() >= kLongestList) {
    *problem = "the film " + std::string(title) + " would have more than 32767 performers";
    return false;
  }
  // Nothing has changed before this point, so a refused credit leaves no new performer or film.
  if (newPerformer) {
    performers_.push_back(Performer{performerKey, {}});
    knownPerformer =
        performerIndexes_.emplace(std::move(performerKey), performers_.size() - 1).first;
  }
  if (newFilm) {
    films_.push_back(Film{std::string(title), year, {}});
    knownFilm = filmIndexes_.emplace(std::move(movieKey), films_.size() - 1).first;
  }
  uint32_t performer = knownPerformer->second;
  uint32_t film = knownFilm->second;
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
  // Only the performers' film lists are sorted, and casts keep the order given. No ties arise,
  // because a performer lists each film once and a year and a title name one film.
  for (Performer &performer : performers_) {
    std::sort(performer.films.begin(), performer.films.end(), byYearThenTitle);
  }
}
