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
//                                        "pair<TAB>label<TAB>source<TAB>target
//                                        <TAB>source id<TAB>target id" for 1, 3,
//                                        5 and 7 links and "none" (no chain,
//                                        from the giant part), then for the
//                                        pairs hard for a search from both ends
//                                        that the data has: "6-deep", "7-deep"
//                                        and "8-deep", "tail" and "hubs"; then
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

// An end with at least this many films makes its search grow wide at once,
// unlike one on a thin branch of the giant part.
const size_t kSeveralFilms = 3;

static void printPair(const CreditGraph &graph, const std::string &label, uint32_t source,
                      uint32_t target) {
  printf("pair\t%s\t%s\t%s\t%u\t%u\n", label.c_str(), std::string(graph.name(source)).c_str(),
         std::string(graph.name(target)).c_str(), source, target);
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

// From the giant part's member `source`: the first in name order 1, 3, 5 and 7
// links away, and someone with a film but no chain, so that that search starts
// from the giant part's side.
static void printNearAndFarPairs(const CreditGraph &graph, uint32_t source,
                                 const std::vector<int> &links) {
  for (int wanted : {1, 3, 5, kLongestChain, -1}) {
    for (uint32_t p = 0; p < graph.performerCount(); p++) {
      if (links[p] != wanted || (wanted == -1 && graph.credits(p).size() == 0)) continue;
      printPair(graph, wanted == -1 ? "none" : std::to_string(wanted), source, p);
      break;
    }
  }
}

// Marks the performers on the tails, all but the one each hangs from.
static std::vector<bool> onTails(const CreditGraph &graph,
                                 const std::vector<std::vector<uint32_t>> &tails) {
  std::vector<bool> on(graph.performerCount());
  for (const std::vector<uint32_t> &tail : tails) {
    for (size_t i = 0; i + 1 < tail.size(); i++) on[tail[i]] = true;
  }
  return on;
}

// Of the performers off the tails that `links` puts exactly `wanted` links
// away, the first in name order with several films, else the first with the
// most films; -1 when none is that far.
static int64_t widestAt(const CreditGraph &graph, const std::vector<int> &links, int wanted,
                        const std::vector<bool> &onTail) {
  int64_t widest = -1;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (links[p] != wanted || onTail[p]) continue;
    if (graph.credits(p).size() >= kSeveralFilms) return p;
    if (widest < 0 || graph.credits(p).size() > graph.credits(widest).size()) widest = p;
  }
  return widest;
}

// How many performers a search from `performer` meets two links on, counted
// once for each film that holds them, or `limit` when that is more.
static size_t reachTwoLinksOn(const CreditGraph &graph, uint32_t performer, size_t limit) {
  size_t reach = 0;
  for (uint32_t film : graph.credits(performer)) {
    for (uint32_t costar : graph.cast(film)) {
      for (uint32_t next : graph.credits(costar)) {
        reach += graph.cast(next).size();
        if (reach >= limit) return limit;
      }
    }
  }
  return reach;
}

// The deep pairs' first end: of the performers off the tails farthest from the
// giant part's member, the one whose search grows slowest (the first in name
// order on a tie), on the giant part's edge; -1 when the member reaches nobody
// off the tails. The giant part's far side lies farthest from there.
static int64_t giantPartEdge(const CreditGraph &graph, const std::vector<int> &fromMember,
                             const std::vector<bool> &onTail) {
  int farthest = 0;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (!onTail[p]) farthest = std::max(farthest, fromMember[p]);
  }
  if (farthest == 0) return -1;
  int64_t edge = -1;
  size_t slowest = SIZE_MAX;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (fromMember[p] != farthest || onTail[p]) continue;
    size_t reach = reachTwoLinksOn(graph, p, slowest);
    if (reach < slowest) {
      slowest = reach;
      edge = p;
    }
  }
  return edge;
}

// Pairs 6, 7 and 8 links apart inside the giant part, off the tails, from its
// edge to the widest performer at each distance; returns whether the data held
// an 8-link pair.
static bool printDeepPairs(const CreditGraph &graph, const std::vector<int> &fromMember,
                           const std::vector<bool> &onTail) {
  int64_t edge = giantPartEdge(graph, fromMember, onTail);
  if (edge < 0) return false;
  std::vector<int> links = linksFrom(graph, edge);
  bool pastLimitFound = false;
  for (int wanted = kLongestChain - 1; wanted <= kLongestChain + 1; wanted++) {
    int64_t other = widestAt(graph, links, wanted, onTail);
    if (other < 0) continue;
    printPair(graph, std::to_string(wanted) + "-deep", edge, other);
    pastLimitFound = wanted > kLongestChain;
  }
  return pastLimitFound;
}

// Where the giant part is too close-knit for ends 8 links apart, a pair that
// takes the fewest links it needs on the tail: the tail's performer the fewest
// links out for which a performer off the tails lies 8 links away, and the
// widest of those, which comes first. `fromRoot` gives the links from the
// performer the tail hangs from, the tail's only way in.
static void printPastLimitViaTail(const CreditGraph &graph, const std::vector<uint32_t> &tail,
                                  const std::vector<int> &fromRoot,
                                  const std::vector<bool> &onTail) {
  for (size_t out = 1; out < tail.size(); out++) {
    int64_t other = widestAt(graph, fromRoot, kLongestChain + 1 - static_cast<int>(out), onTail);
    if (other >= 0) {
      printPair(graph, std::to_string(kLongestChain + 1) + "-via-tail", other,
                tail[tail.size() - 1 - out]);
      return;
    }
  }
}

// A performer on the tail against one in the giant part off the tails,
// kLongestChain links apart: the tail's free end when it hangs at most
// kLongestChain - 1 links out, else the tail's performer that many links out,
// so that the chain still ends a link inside the giant part. The other end has
// the fewest films at that distance (the first in name order among them) and
// comes first, so that castchain's search starts from the giant part's side.
static void printTailPair(const CreditGraph &graph, const std::vector<uint32_t> &tail,
                          const std::vector<int> &fromRoot, const std::vector<bool> &onTail) {
  const int out = std::min(static_cast<int>(tail.size()) - 1, kLongestChain - 1);
  int64_t other = -1;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (fromRoot[p] != kLongestChain - out || onTail[p]) continue;
    if (other < 0 || graph.credits(p).size() < graph.credits(other).size()) other = p;
  }
  if (other >= 0) printPair(graph, "tail", other, tail[tail.size() - 1 - out]);
}

// The performer other than `except` with the most films, the first in name
// order on a tie; -1 when there is none.
static int64_t mostProlific(const CreditGraph &graph, int64_t except) {
  int64_t most = -1;
  for (uint32_t p = 0; p < graph.performerCount(); p++) {
    if (p == except) continue;
    if (most < 0 || graph.credits(p).size() > graph.credits(most).size()) most = p;
  }
  return most;
}

// The pairs hard for a search from both ends that the data holds.
static void printHardPairs(const CreditGraph &graph, const std::vector<int> &fromMember) {
  std::vector<std::vector<uint32_t>> tails = danglingTails(graph, fromMember);
  std::vector<bool> onTail = onTails(graph, tails);
  bool pastLimitFound = printDeepPairs(graph, fromMember, onTail);
  if (!tails.empty()) {
    // The first in name order among the longest.
    const std::vector<uint32_t> *longest = &tails[0];
    for (const std::vector<uint32_t> &tail : tails) {
      if (tail.size() > longest->size()) longest = &tail;
    }
    std::vector<int> fromRoot = linksFrom(graph, longest->back());
    if (!pastLimitFound) printPastLimitViaTail(graph, *longest, fromRoot, onTail);
    printTailPair(graph, *longest, fromRoot, onTail);
  }
  int64_t first = mostProlific(graph, -1), second = mostProlific(graph, first);
  if (second >= 0) printPair(graph, "hubs", first, second);
}

static int pick(const std::string &directory) {
  CreditGraph graph;
  uint32_t member;
  std::vector<int> links;
  if (!loadTimed(directory, &graph)) return 1;
  if (!giantPartMember(graph, &member, &links)) {
    fprintf(stderr, "castref: the data has no giant connected part\n");
    return 1;
  }
  printNearAndFarPairs(graph, member, links);
  printHardPairs(graph, links);
  int64_t prolific = mostProlific(graph, -1);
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
