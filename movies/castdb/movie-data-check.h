// Checks that a folder's two data files keep every rule of the layout that the
// lookups rely on.
#ifndef MOVIES_CASTDB_MOVIE_DATA_CHECK_H_
#define MOVIES_CASTDB_MOVIE_DATA_CHECK_H_

#include <string>

#include "movies/records/movie-data-format.h"

// Reads <folder>/actordata and <folder>/moviedata in `order` and checks them:
// header counts fit the files; table and list offsets lie inside their file on
// 4-byte boundaries; names and titles end inside the file; counts are not
// negative; both tables are in strictly ascending order; every credit and cast
// list entry is the offset of a record. Returns true with `report` describing the
// data, or false with `report` naming the file and its first fault.
bool checkMovieData(const std::string &folder, ByteOrder order, std::string *report);

#endif  // MOVIES_CASTDB_MOVIE_DATA_CHECK_H_
