// One data file mapped whole and read-only, the way the movie readers hold their
// files: nothing is read at start-up, and the system pages in what lookups touch.
#ifndef MOVIES_RECORDS_MAPPED_FILE_H_
#define MOVIES_RECORDS_MAPPED_FILE_H_

#include <stdint.h>

#include <string>

#include "movies/records/movie-data-format.h"

struct MappedFile {
  int fd;               // -1 when the file could not be opened
  uint32_t fileSize;    // from the file's status; the length of the mapping
  const void *fileMap;  // MAP_FAILED when nothing is mapped
  std::string path;     // for messages about the file
};

// Opens `path` read-only and maps it whole, sharing the mapping of that file
// if this process holds one already. Never fails outright: a file that cannot
// be opened, or is not a regular file (a folder, a named pipe), gives fd -1, one that is empty,
// cannot be mapped or is too large for 32-bit offsets leaves fileMap MAP_FAILED.
MappedFile mapWholeFile(const std::string &path);

// Closes what mapWholeFile() opened and unmaps the mapping once no one else
// holds it; a failed mapping is never unmapped.
void unmapWholeFile(const MappedFile &file);

// The mapped bytes in this build's byte order; none when nothing is mapped.
DataBytes mappedBytes(const MappedFile &file);

// Why the mapped file cannot be read at all, or "" when it is mapped and its
// header's record count fits it: "Damaged movie data file <path>: ...".
std::string headerDamage(const MappedFile &file);

#endif  // MOVIES_RECORDS_MAPPED_FILE_H_
