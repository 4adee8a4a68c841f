// castdb's credits-list reader: any bytes as the list. What it accepts must be
// UTF-8, hold exactly the performers and credits the lines name (after a
// byte-order mark, which is skipped), and read back exactly once written as
// data files.
#include "movies/castdb/credit-list.h"

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz-support.h"
#include "fuzz/movie-readback.h"

namespace {

using Credit = std::tuple<std::string, std::string, int>;  // performer, title, year

// The performers and credits of an accepted list, read the plain way: every line
// that is neither blank nor a comment is a name, or name TAB title TAB year.
void listedCredits(const std::string &text, std::set<std::string> *performers,
                   std::set<Credit> *credits) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find('\t');
    if (first == std::string::npos) {
      performers->insert(line);
      continue;
    }
    size_t second = line.find('\t', first + 1);
    std::string name = line.substr(0, first);
    performers->insert(name);
    credits->emplace(name, line.substr(first + 1, second - first - 1),
                     std::stoi(line.substr(second + 1)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  // A compressed list is read through gzip, which the plain reading below is not.
  if (text.compare(0, 2, "\x1f\x8b") == 0) return 0;
  const std::string path = scratchFolder() + "/list.tsv";
  writeScratchFile(path, data, size);
  MovieCredits credits;
  std::vector<std::string> problems;
  if (!readCreditList(path, &credits, &problems)) return 0;
  if (!fuzzIsUtf8(text)) fuzzFault("a list that is not UTF-8 is accepted");
  if (text.compare(0, 3, "\xef\xbb\xbf") == 0) text.erase(0, 3);

  std::set<std::string> performers;
  std::set<Credit> listed;
  listedCredits(text, &performers, &listed);
  std::set<Credit> read;
  for (const MovieCredits::Performer &performer : credits.performers()) {
    for (uint32_t film : performer.films) {
      const MovieCredits::Film &stored = credits.films()[film];
      if (!read.emplace(performer.name, stored.title, stored.year).second) {
        fuzzFault("a credit of " + performer.name + " is kept twice");
      }
    }
  }
  if (read != listed) fuzzFault("the credits kept are not the credits listed");
  if (credits.performers().size() != performers.size()) {
    fuzzFault("kept " + std::to_string(credits.performers().size()) + " performers, listed " +
              std::to_string(performers.size()));
  }
  checkReadsBack(credits);
  return 0;
}
