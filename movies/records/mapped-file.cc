#include "movies/records/mapped-file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "support/regular-file.h"

namespace {

// The files this process has mapped, so that two readers of one file (a program's
// imdb and its records) share one mapping: each would otherwise fault the same
// pages into memory a second time.
struct SharedMapping {
  dev_t device;
  ino_t inode;
  uint32_t size;
  const void *map;
  int users;
};

std::vector<SharedMapping> gSharedMappings;

const void *mapShared(int fd, uint32_t size) {
  struct stat status;
  if (fstat(fd, &status) != 0) return MAP_FAILED;
  for (SharedMapping &mapping : gSharedMappings) {
    if (mapping.device == status.st_dev && mapping.inode == status.st_ino && mapping.size == size) {
      mapping.users++;
      return mapping.map;
    }
  }
  const void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map != MAP_FAILED) gSharedMappings.push_back({status.st_dev, status.st_ino, size, map, 1});
  return map;
}

void unmapShared(const void *map, uint32_t size) {
  for (size_t i = 0; i < gSharedMappings.size(); i++) {
    if (gSharedMappings[i].map != map) continue;
    if (--gSharedMappings[i].users == 0) {
      munmap(const_cast<void *>(map), size);
      gSharedMappings.erase(gSharedMappings.begin() + i);
    }
    return;
  }
}

}  // namespace

MappedFile mapWholeFile(const std::string &path) {
  // A file too large for a 32-bit size is left unmapped, as an empty one is.
  const off_t kLargestMappable = std::numeric_limits<uint32_t>::max();
  MappedFile file;
  file.path = path;
  file.fileMap = MAP_FAILED;
  // A folder or a named pipe in its place counts as a file that did not open.
  std::string notOpened;
  openRegularFile(path, &file.fd, &notOpened);
  struct stat status;
  bool sized = file.fd != -1 && fstat(file.fd, &status) == 0;
  file.fileSize = sized ? static_cast<uint32_t>(std::min(status.st_size, kLargestMappable)) : 0;
  if (sized && status.st_size > 0 && status.st_size <= kLargestMappable) {
    file.fileMap = mapShared(file.fd, file.fileSize);
  }
  return file;
}

void unmapWholeFile(const MappedFile &file) {
  if (file.fileMap != MAP_FAILED) unmapShared(file.fileMap, file.fileSize);
  if (file.fd != -1) close(file.fd);
}

DataBytes mappedBytes(const MappedFile &file) {
  return DataBytes(static_cast<const unsigned char *>(file.fileMap),
                   file.fileMap == MAP_FAILED ? 0 : file.fileSize, kDataByteOrder);
}

std::string headerDamage(const MappedFile &file) {
  const std::string prefix = "Damaged movie data file " + file.path + ": ";
  if (file.fileMap == MAP_FAILED) {
    return prefix + (file.fileSize == 0 ? "the file is empty" : "the file cannot be mapped");
  }
  int32_t count;
  DataFault fault;
  if (decodeRecordCount(mappedBytes(file), &count, &fault)) return "";
  if (fault.field == DataField::kRecordCount) {
    return prefix + "the file is too short for its record count";
  }
  return prefix + "its header counts " + std::to_string(count) +
         " records, more than the file holds (damaged, or data of the other byte order)";
}
