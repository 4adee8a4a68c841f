#include "movies/records/data-folder.h"

#include <sys/stat.h>

// True when `path` names anything at all; a link counts even when it leads
// nowhere, so that reading it reports the fault.
static bool present(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

static bool holdsDataFile(const std::string &folder) {
  return present(folder + "/actordata") || present(folder + "/moviedata");
}

// The byte order a folder of data files holds, from its name.
static ByteOrder orderOfFolder(const std::string &folder) {
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  return name == byteOrderFolder(ByteOrder::kBigEndian) ? ByteOrder::kBigEndian
                                                        : ByteOrder::kLittleEndian;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string orderFolderOf(const std::string &root, ByteOrder order) {
  std::string folder = withoutTrailingSlashes(root);
  return (folder == "/" ? "" : folder) + "/" + byteOrderFolder(order);
}

DataPathKind dataPathKind(const std::string &path) {
  if (holdsDataFile(path)) return DataPathKind::kDataFolder;
  if (present(orderFolderOf(path, ByteOrder::kLittleEndian)) ||
      present(orderFolderOf(path, ByteOrder::kBigEndian))) {
    return DataPathKind::kDataRoot;
  }
  return DataPathKind::kDataFolder;
}

std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders) {
  if (dataPathKind(path) == DataPathKind::kDataFolder) {
    return {{path, orderOfFolder(withoutTrailingSlashes(path))}};
  }
  ByteOrder first = orders == OrdersToRead::kOneOrder ? kDataByteOrder : ByteOrder::kLittleEndian;
  ByteOrder second =
      first == ByteOrder::kLittleEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
  std::vector<DataFolder> folders;
  for (ByteOrder order : {first, second}) {
    std::string folder = orderFolderOf(path, order);
    if (present(folder)) folders.push_back({folder, order});
    if (orders == OrdersToRead::kOneOrder && !folders.empty()) break;
  }
  return folders;
}

bool rootHoldsData(const std::string &root) {
  return holdsDataFile(orderFolderOf(root, ByteOrder::kLittleEndian)) ||
         holdsDataFile(orderFolderOf(root, ByteOrder::kBigEndian));
}
