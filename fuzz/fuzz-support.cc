#include "fuzz/fuzz-support.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unicode/utf8.h>

namespace {

int removeEntry(const char *name, const struct stat *, int, struct FTW *) { return remove(name); }

// $TMPDIR, else memory where there is room for it, since castdb's writer syncs
// every file it writes.
std::string scratchParent() {
  const char *tmp = getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') return tmp;
  struct stat status;
  return stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
}

void removeScratchFolder() { nftw(scratchFolder().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

const std::string &scratchFolder() {
  // Never destroyed, so that it still names the folder when the exit handler runs.
  static const std::string *folder = [] {
    std::string *pattern = new std::string(scratchParent() + "/fuzz-XXXXXX");
    if (mkdtemp(&(*pattern)[0]) == nullptr) fuzzFault("cannot make a scratch folder " + *pattern);
    atexit(removeScratchFolder);
    return pattern;
  }();
  return *folder;
}

void writeScratchFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *out = fopen(path.c_str(), "wb");
  if (out == nullptr || fwrite(data, 1, size, out) != size || fclose(out) != 0) {
    fuzzFault("cannot write " + path);
  }
}

void fuzzFault(const std::string &what) {
  fprintf(stderr, "broken property: %s\n", what.c_str());
  abort();
}

bool fuzzIsUtf8(const std::string &text) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}
