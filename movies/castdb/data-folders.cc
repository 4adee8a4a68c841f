#include "movies/castdb/data-folders.h"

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
static ByteOrder orderOfFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  return name == byteOrderFolder(ByteOrder::kBigEndian) ? ByteOrder::kBigEndian
                                                        : ByteOrder::kLittleEndian;
}

// <root>/<folder of `order`>, without a doubled slash.
static std::string orderFolderOf(std::string root, ByteOrder order) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return (root == "/" ? "" : root) + "/" + byteOrderFolder(order);
}

std::vector<DataFolder> dataFoldersToRead(const std::string &path, OrdersToRead orders) {
  if (holdsDataFile(path)) return {{path, orderOfFolder(path)}};
  ByteOrder first = orders == OrdersToRead::kOneOrder ? kDataByteOrder : ByteOrder::kLittleEndian;
  ByteOrder second =
      first == ByteOrder::kLittleEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
  std::vector<DataFolder> folders;
  for (ByteOrder order : {first, second}) {
    std::string folder = orderFolderOf(path, order);
    if (present(folder)) folders.push_back({folder, order});
    if (orders == OrdersToRead::kOneOrder && !folders.empty()) break;
  }
  if (folders.empty()) folders.push_back({path, orderOfFolder(path)});
  return folders;
}

bool rootHoldsData(const std::string &root) {
  return holdsDataFile(orderFolderOf(root, ByteOrder::kLittleEndian)) ||
         holdsDataFile(orderFolderOf(root, ByteOrder::kBigEndian));
}
