#include "fuzz/fuzz-support.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

int removeEntry(const char *name, const struct stat *, int, struct FTW *) { return remove(name); }

void removeScratchFolder() { nftw(scratchFolder().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

const std::string &scratchFolder() {
  static const std::string folder = [] {
    const char *tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) fuzzFault("cannot make a scratch folder " + pattern);
    atexit(removeScratchFolder);
    return pattern;
  }();
  return folder;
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
