// The movie database read whole into memory as integer adjacency lists: the
// benchmarks' yardstick for what a search over the same data costs when nothing
// but the graph is in the way. Performer n is entry n of the actor offset table
// (name order), film n entry n of the movie offset table; lists keep the stored
// order.
#ifndef BENCH_CREDIT_GRAPH_H_
#define BENCH_CREDIT_GRAPH_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

class CreditGraph {
 public:
  // A run of ids inside one of the graph's lists.
  struct Ids {
    const uint32_t *first;
    const uint32_t *last;
    const uint32_t *begin() const { return first; }
    const uint32_t *end() const { return last; }
    size_t size() const { return last - first; }
  };

  // Reads <directory>/actordata and <directory>/moviedata in this build's byte
  // order and builds the lists. Returns false with `problem` set when a file
  // cannot be read or a record or list entry lies outside its file.
  bool load(const std::string &directory, std::string *problem);

  uint32_t performerCount() const { return static_cast<uint32_t>(performerNames_.size()); }
  uint32_t filmCount() const { return static_cast<uint32_t>(filmTitles_.size()); }

  // The performer with exactly this name, or -1.
  int64_t findPerformer(std::string_view name) const;

  Ids credits(uint32_t performer) const { return slice(creditStart_, creditFilms_, performer); }
  Ids cast(uint32_t film) const { return slice(castStart_, castPerformers_, film); }
  std::string_view name(uint32_t performer) const { return performerNames_[performer]; }
  std::string_view title(uint32_t film) const { return filmTitles_[film]; }
  int year(uint32_t film) const { return filmYears_[film]; }

 private:
  static Ids slice(const std::vector<uint32_t> &starts, const std::vector<uint32_t> &ids,
                   uint32_t n) {
    return Ids{ids.data() + starts[n], ids.data() + starts[n + 1]};
  }

  std::string actorBytes_;
  std::string movieBytes_;
  std::vector<std::string_view> performerNames_;  // into actorBytes_
  std::vector<std::string_view> filmTitles_;      // into movieBytes_
  std::vector<int> filmYears_;
  std::vector<uint32_t> creditStart_;  // performer n's films: [start[n], start[n + 1])
  std::vector<uint32_t> creditFilms_;
  std::vector<uint32_t> castStart_;
  std::vector<uint32_t> castPerformers_;
};

#endif  // BENCH_CREDIT_GRAPH_H_
