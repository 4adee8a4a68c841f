/*
 * Answers the two lookups by asking the records reader held by data_ for a record's offset, then
 * copying out each entry of that record's list in stored order. A negative offset means not found,
 * and the output vector was cleared beforehand.
 */
#include "movies/imdb.h"

imdb::imdb(const std::string &directory) : data_(directory) {}

bool imdb::good() const { return data_.opened(); }

bool imdb::getCredits(const std::string &player, std::vector<film> &films) const {
  // Cleared before the lookup so that a false result leaves films empty, not holding an earlier
  // call's films.
  films.clear();
  const MovieRecords &records = data_.records();
  int32_t actorOffset = records.lookUpActor(player);
  if (actorOffset < 0) return false;
  MovieRecords::List credits = records.credits(actorOffset);
  for (int32_t i = 0; i < credits.size(); i++) films.push_back(records.movie(credits[i]));
  return true;
}

bool imdb::getCast(const film &movie, std::vector<std::string> &players) const {
  players.clear();
  const MovieRecords &records = data_.records();
  int32_t movieOffset = records.findMovie(movie);
  if (movieOffset < 0) return false;
  MovieRecords::List cast = records.cast(movieOffset);
  for (int32_t i = 0; i < cast.size(); i++) players.push_back(records.actorName(cast[i]));
  return true;
}

imdb::~imdb() = default;
