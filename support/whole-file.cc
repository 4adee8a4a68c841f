#include "support/whole-file.h"

#include <stdio.h>
#include <sys/stat.h>

bool readWholeFile(const std::string &path, std::string *contents, std::string *err) {
  contents->clear();
  FILE *file = fopen(path.c_str(), "rb");
  bool read = file != nullptr;
  if (read) {
    // The size is only a hint for the buffer: the file is read to its end.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0) contents->reserve(status.st_size);
    char buffer[1 << 16];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) contents->append(buffer, n);
    read = ferror(file) == 0;
    fclose(file);
  }
  if (!read) *err = path + ": cannot be read";
  return read;
}
