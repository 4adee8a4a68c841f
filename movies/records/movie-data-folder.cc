/*
 * Maps both files of a folder for the object's lifetime. records_ is built from the mapped bytes,
 * so actors_ and movies_ have to be declared before it.
 */
#include "movies/records/movie-data-folder.h"

#include "movies/records/agreement-stamp.h"

MovieDataFolder::MovieDataFolder(const std::string &directory)
    : actors_(mapWholeFile(directory + "/actordata")),
      movies_(mapWholeFile(directory + "/moviedata")),
      records_(mappedBytes(actors_), actors_.path, mappedBytes(movies_), movies_.path) {
  // The stamp is checked against the descriptors that were opened.
  if (agreementStamped(directory, actors_.fd, movies_.fd)) records_.noteListsAgree();
}

MovieDataFolder::~MovieDataFolder() {
  unmapWholeFile(actors_);
  unmapWholeFile(movies_);
}

bool MovieDataFolder::usable(std::string *err) const {
  *err = headerDamage(actors_);
  // The movie file is checked only when the actor file shows no damage.
  if (err->empty()) *err = headerDamage(movies_);
  return err->empty();
}
