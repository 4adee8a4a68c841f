// Micro-benchmarks of the movie database's hot paths: the two record lookups.
//
//   movie-benchmarks [benchmark flags] <data-dir>
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "bench/credit-graph.h"
#include "movies/imdb.h"

namespace {

// Sample i is entry count * i / 1024: with 2048 performers, that is performer 2i. The uint64_t
// widening stops count * i from overflowing.
const int kSampled = 1024;  // names and films looked up in turn

// Set in main before the benchmarks run; samples reads it.
std::string gDataDirectory;

// Every n-th performer and film, so that lookups land all over the files.
struct Samples {
  std::vector<std::string> names;
  std::vector<film> films;
};

const Samples &samples() {
  // Built once on first use, before any timed loop; names and titles are copied into strings
  // because the graph is dropped on return.
  static Samples samples = [] {
    Samples taken;
    CreditGraph graph;
    std::string problem;
    if (!graph.load(gDataDirectory, &problem)) {
      fprintf(stderr, "movie-benchmarks: %s\n", problem.c_str());
      exit(1);
    }
    for (int i = 0; i < kSampled; i++) {
      taken.names.emplace_back(graph.name(uint64_t{graph.performerCount()} * i / kSampled));
      uint32_t f = static_cast<uint32_t>(uint64_t{graph.filmCount()} * i / kSampled);
      film movie;
      movie.title = std::string(graph.title(f));
      // The film's year is held as text.
      movie.year = std::to_string(graph.year(f));
      taken.films.push_back(movie);
    }
    return taken;
  }();
  return samples;
}

void BM_GetCredits(benchmark::State &state) {
  const Samples &taken = samples();
  // Opened outside the timed loop, so each iteration times one lookup.
  imdb db(gDataDirectory);
  std::vector<film> credits;
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the samples in order.
    benchmark::DoNotOptimize(db.getCredits(taken.names[i++ % kSampled], credits));
  }
}
BENCHMARK(BM_GetCredits);

void BM_GetCast(benchmark::State &state) {
  const Samples &taken = samples();
  imdb db(gDataDirectory);
  std::vector<std::string> cast;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(db.getCast(taken.films[i++ % kSampled], cast));
}
BENCHMARK(BM_GetCast);

}  // namespace

int main(int argc, char **argv) {
  // Initialize removes the flags it knows, leaving the data directory as the only argument.
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: movie-benchmarks [benchmark flags] <data-dir>\n");
    return 2;
  }
  gDataDirectory = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
