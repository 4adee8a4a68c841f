// The two data files of a folder, mapped for as long as the object lives, and the
// reader over them: how a movie program reaches the records by offset.
#ifndef MOVIES_RECORDS_MOVIE_DATA_FOLDER_H_
#define MOVIES_RECORDS_MOVIE_DATA_FOLDER_H_

#include <string>

#include "movies/records/mapped-file.h"
#include "movies/records/movie-records.h"

class MovieDataFolder {
 public:
  // Maps <directory>/actordata and <directory>/moviedata; reports nothing. A
  // note from castdb that their lists agree (records/agreement-stamp) is taken.
  explicit MovieDataFolder(const std::string &directory);
  ~MovieDataFolder();
  MovieDataFolder(const MovieDataFolder &) = delete;
  MovieDataFolder &operator=(const MovieDataFolder &) = delete;

  // True when both files are mapped and their header counts fit them;
  // otherwise false with `err` set to the first file's damage (headerDamage()).
  bool usable(std::string *err) const;

  const MovieRecords &records() const { return records_; }

 private:
  MappedFile actors_;
  MappedFile movies_;
  MovieRecords records_;
};

#endif  // MOVIES_RECORDS_MOVIE_DATA_FOLDER_H_
