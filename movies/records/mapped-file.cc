#include "movies/records/mapped-file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

MappedFile mapWholeFile(const std::string &path) {
  // A file too large for a 32-bit size is left unmapped, as an empty one is.
  const off_t kLargestMappable = std::numeric_limits<uint32_t>::max();
  struct stat status;
  bool sized = stat(path.c_str(), &status) == 0;
  MappedFile file;
  file.path = path;
  file.fileSize = sized ? static_cast<uint32_t>(std::min(status.st_size, kLargestMappable)) : 0;
  file.fd = open(path.c_str(), O_RDONLY);
  file.fileMap = MAP_FAILED;
  if (file.fd != -1 && sized && status.st_size > 0 && status.st_size <= kLargestMappable) {
    file.fileMap = mmap(nullptr, file.fileSize, PROT_READ, MAP_SHARED, file.fd, 0);
  }
  return file;
}

void unmapWholeFile(const MappedFile &file) {
  if (file.fileMap != MAP_FAILED) munmap(const_cast<void *>(file.fileMap), file.fileSize);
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
