// castdb's importer: any bytes as the dataset's three files (name.basics,
// title.basics and title.principals, in that order, parted by form feeds). What
// it accepts must read back exactly once written as data files.
#include "movies/castdb/title-import.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz/fuzz-support.h"
#include "fuzz/movie-readback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string folder = scratchFolder();
  const ImportFiles files{folder + "/name.basics", folder + "/title.basics",
                          folder + "/title.principals"};
  const std::string *paths[] = {&files.names, &files.titles, &files.principals};
  size_t start = 0;
  for (int part = 0; part < 3; part++) {
    size_t end = start;
    while (end < size && (part == 2 || data[end] != '\f')) end++;
    writeScratchFile(*paths[part], data + start, end - start);
    start = end < size ? end + 1 : end;
  }

  ImportOptions options;
  options.categories = {"actor", "actress", "self"};
  options.titleTypes = {"movie", "short"};
  options.longestList = 3;  // small enough that the fuzzer meets the limit
  MovieCredits credits;
  ImportSummary summary;
  std::string problem;
  if (!importTitles(files, options, &credits, &summary, &problem)) return 0;
  checkReadsBack(credits);
  return 0;
}
