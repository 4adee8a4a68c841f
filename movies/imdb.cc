#include "movies/imdb.h"

const char *const imdb::kActorFileName = "actordata";
const char *const imdb::kMovieFileName = "moviedata";

imdb::imdb(const std::string &directory)
    : actorFile(acquireFileMap(directory + "/" + kActorFileName, actorInfo)),
      movieFile(acquireFileMap(directory + "/" + kMovieFileName, movieInfo)),
      records_(mappedBytes(actorInfo), actorInfo.path, mappedBytes(movieInfo), movieInfo.path) {}

bool imdb::good() const { return actorInfo.fd != -1 && movieInfo.fd != -1; }

bool imdb::getCredits(const std::string &player, std::vector<film> &films) const {
  films.clear();
  int32_t actorOffset = records_.lookUpActor(player);
  if (actorOffset < 0) return false;
  MovieRecords::List credits = records_.credits(actorOffset);
  for (int32_t i = 0; i < credits.size(); i++) films.push_back(records_.movie(credits[i]));
  return true;
}

bool imdb::getCast(const film &movie, std::vector<std::string> &players) const {
  players.clear();
  int32_t movieOffset = records_.findMovie(movie);
  if (movieOffset < 0) return false;
  MovieRecords::List cast = records_.cast(movieOffset);
  for (int32_t i = 0; i < cast.size(); i++) players.push_back(records_.actorName(cast[i]));
  return true;
}

imdb::~imdb() {
  releaseFileMap(actorInfo);
  releaseFileMap(movieInfo);
}

const void *imdb::acquireFileMap(const std::string &fileName, fileInfo &info) {
  info = mapWholeFile(fileName);
  return info.fileMap;
}

void imdb::releaseFileMap(fileInfo &info) { unmapWholeFile(info); }
