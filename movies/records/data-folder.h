// The one rule by which a path that a user names is read as movie data: a folder
// that holds the two data files itself, or a data root that holds
// little-endian/ and big-endian/, as castdb build and import write it.
// castlist, castchain, castdb find and castdb check all read paths by it.
#ifndef MOVIES_RECORDS_DATA_FOLDER_H_
#define MOVIES_RECORDS_DATA_FOLDER_H_

#include <string>
#include <vector>

#include "movies/records/movie-data-format.h"

struct DataFolder {
  std::string path;
  ByteOrder order;
};

// How a named path is read.
enum class DataPathKind { kDataFolder, kDataRoot };

// kDataFolder when `path` holds actordata or moviedata itself, or holds
// neither byte-order folder, so that reading it names the file that is
// missing; otherwise kDataRoot.
DataPathKind dataPathKind(const std::string &path);

// `path` without the slashes it ends in; "/" stays "/".
std::string withoutTrailingSlashes(std::string path);

// <root>/<folder of `order`>, without a doubled slash.
std::string orderFolderOf(const std::string &root, ByteOrder order);

// What a command wants of a data root: every byte order it holds, or one.
enum class OrdersToRead { kEveryOrder, kOneOrder };

// The folders to read for `path`, never none. A folder of data files is
// `path` itself as named, read big-endian when it is named big-endian and little-endian
// otherwise. A data root gives each byte-order folder present, or for
// kOneOrder the one of this build's byte order when present, else the other.
std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders);

// True when either byte-order folder of `root` holds actordata or moviedata.
bool rootHoldsData(const std::string &root);

#endif  // MOVIES_RECORDS_DATA_FOLDER_H_
