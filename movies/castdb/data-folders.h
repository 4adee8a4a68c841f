// Which folders of data files a command reads when a user names a path: a folder
// that holds the two files itself, or a data root that holds little-endian/ and
// big-endian/, as build and import write them.
#ifndef MOVIES_CASTDB_DATA_FOLDERS_H_
#define MOVIES_CASTDB_DATA_FOLDERS_H_

#include <string>
#include <vector>

#include "movies/records/movie-data-format.h"

struct DataFolder {
  std::string path;
  ByteOrder order;
};

// What a command wants of a data root: every byte order it holds, or one.
enum class OrdersToRead { kEveryOrder, kOneOrder };

// The folders to read for `path`, never none. `path` itself when it holds
// actordata or moviedata, read big-endian when it is named big-endian and
// little-endian otherwise. Else, when it holds little-endian/ or big-endian/, a
// data root: each of them present, or for kOneOrder the one of this build's
// byte order when present, else the other. Else `path` itself, as a folder of
// data files, so that reading it names the file that is missing.
std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders);

// True when either byte-order folder of `root` holds actordata or moviedata.
bool rootHoldsData(const std::string &root);

#endif  // MOVIES_CASTDB_DATA_FOLDERS_H_
