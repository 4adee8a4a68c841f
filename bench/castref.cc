// castref: the benchmarks' reference. Loads a movie data folder into an in-memory
// graph of integers, then answers by plain searches over it. Timings go to
// standard error as "load<TAB>wall seconds<TAB>processor seconds" and "query..."
// lines, the query times being medians of the repeats.
//
//   castref chain <data-dir> <repeats>   reads "source<TAB>target" lines and
//                                        prints what castchain prints for each
//   castref costars <data-dir> <repeats> <name>
//                                        prints the performer's co-star count
//   castref pick <data-dir>              prints the benchmark's performers:
//                                        "pair<TAB>links<TAB>source<TAB>target
//                                        <TAB>source id<TAB>target id" for 1, 3,
//                                        5 and 7 links and "none" (no chain,
//                                        from the giant part), and
//                                        "prolific<TAB>name<TAB>films"
//   castref edges <data-dir> <file>      writes the graph for other tools as
//                                        text, one credit a line: the performer
//                                        id, a blank, the film id plus the
//                                        performer count
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "bench/credit-graph.h"
#include "bench/reference-search.h"

static int usage() {
  fprintf(stderr,
          "usage: castref chain <data-dir> <repeats>\n"
          "       castref costars <data-dir> <repeats> <name>\n"
          "       castref pick <data-dir>\n"
          "       castref edges <data-dir> <file>\n");
  return 2;
}

// Wall and processor time since the clock was made.
class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), processor_(processorSeconds()) {}
  double wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
  }
  double processorSecondsSpent() const { return processorSeconds() - processor_; }

 private:
  static double processorSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
  }

  std::chrono::steady_clock::time_point wall_;
  double processor_;
};

static double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

static bool loadTimed(const std::string &directory, CreditGraph *graph) {
  Stopwatch stopwatch;
  std::string problem;
  if (!graph->load(directory, &problem)) {
    fprintf(stderr, "castref: %s\n", problem.c_str());
    return false;
  }
  fprintf(stderr, "load\t%.6f\t%.6f\n", stopwatch.wallSeconds(), stopwatch.processorSecondsSpent());
  return true;
}

// Runs `query` `repeats` times and reports the median time; returns its result.
template <typename Query>
static auto timedMedian(int repeats, Query query) {
  std::vector<double> wall, processor;
  auto result = query();
  for (int i = 0; i < repeats; i++) {
    Stopwatch stopwatch;
    result = query();
    wall.push_back(stopwatch.wallSeconds());
    processor.push_back(stopwatch.processorSecondsSpent());
  }
  fprintf(stderr, "query\t%.6f\t%.6f\n", median(wall), median(processor));
  return result;
}

static bool findPerformer(const CreditGraph &graph, const std::string &name, uint32_t *id) {
  int64_t found = graph.findPerformer(name);
  if (found < 0) fprintf(stderr, "castref: no performer named \"%s\"\n", name.c_str());
  *id = static_cast<uint32_t>(found);
  return found >= 0;
}

static int chains(const std::string &directory, int repeats) {
  CreditGraph graph;
  if (!loadTimed(directory, &graph)) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t tab = line.find('\t');
    uint32_t source, target;
    if (tab == std::string::npos || !findPerformer(graph, line.substr(0, tab), &source) ||
        !findPerformer(graph, line.substr(tab + 1), &target)) {
      return 1;
    }
    std::cout << timedMedian(repeats, [&] { return referenceChain(graph, source, target); })
              << std::flush;
  }
  return 0;
}

static int costars(const std::string &directory, int repeats, const std::string &name) {
  CreditGraph graph;
  uint32_t performer;
  if (!loadTimed(directory, &graph) || !findPerformer(graph, name, &performer)) return 1;
  printf("%u\n", timedMedian(repeats, [&] { return costarCount(graph, performer); }));
  return 0;
}

// The first performer in name order with one film from whom most others can
// be reached: a typical member of the giant part.
static bool giantPartMember(const CreditGraph &graph, uint32_t *member, std::vector<int> *links) {
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (graph.credits(p).size() != 1) continue;
    *links = linksFrom(graph, p);
    size_t reached = graph.performerCount() - std::count(links->begin(), links->end(), -1);
    if (reached * 2 > graph.performerCount()) {
      *member = p;
      return true;
    }
  }
  return false;
}

static int pick(const std::string &directory) {
  CreditGraph graph;
  uint32_t source;
  std::vector<int> links;
  if (!loadTimed(directory, &graph)) return 1;
  if (!giantPartMember(graph, &source, &links)) {
    fprintf(stderr, "castref: the data has no giant connected part\n");
    return 1;
  }
  for (int wanted : {1, 3, 5, kLongestChain, -1}) {
    // The first in name order at that distance; for no chain, someone with a
    // film, so that the search starts from the giant part's side.
    for (uint32_t p = 0; p < graph.performerCount(); p++) {
      if (links[p] != wanted || (wanted == -1 && graph.credits(p).size() == 0)) continue;
      printf("pair\t%s\t%s\t%s\t%u\t%u\n", wanted == -1 ? "none" : std::to_string(wanted).c_str(),
             std::string(graph.name(source)).c_str(), std::string(graph.name(p)).c_str(), source,
             p);
      break;
    }
  }
  uint32_t prolific = 0;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (graph.credits(p).size() > graph.credits(prolific).size()) prolific = p;
  }
  printf("prolific\t%s\t%zu\n", std::string(graph.name(prolific)).c_str(),
         graph.credits(prolific).size());
  return 0;
}

static int edges(const std::string &directory, const std::string &fileName) {
  CreditGraph graph;
  if (!loadTimed(directory, &graph)) return 1;
  FILE *out = fopen(fileName.c_str(), "w");
  bool written = out != nullptr;
  for (uint32_t p = 0; p < graph.performerCount() && written; p++) {
    for (uint32_t film : graph.credits(p)) {
      written = written && fprintf(out, "%u %u\n", p, graph.performerCount() + film) > 0;
    }
  }
  if (out == nullptr || fclose(out) != 0 || !written) {
    fprintf(stderr, "castref: %s: cannot be written\n", fileName.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "chain") == 0) return chains(argv[2], atoi(argv[3]));
  if (argc == 5 && strcmp(argv[1], "costars") == 0) {
    return costars(argv[2], atoi(argv[3]), argv[4]);
  }
  if (argc == 3 && strcmp(argv[1], "pick") == 0) return pick(argv[2]);
  if (argc == 4 && strcmp(argv[1], "edges") == 0) return edges(argv[2], argv[3]);
  return usage();
}
