// Plain searches over a CreditGraph, the yardsticks of the benchmarks.
#ifndef BENCH_REFERENCE_SEARCH_H_
#define BENCH_REFERENCE_SEARCH_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "bench/credit-graph.h"

// Links of the longest chain castchain prints.
inline constexpr int kLongestChain = 7;

// What castchain prints after reading the pair `source`, `dest`: a blank line,
// the chain and a blank line, or the "No path" block. Breadth-first by castchain's
// rules (start from the performer with fewer films, films in credit order,
// performers in cast order, extend chains of at most 6 links), so the chain is
// the very one castchain must print.
std::string referenceChain(const CreditGraph &graph, uint32_t source, uint32_t dest);

// How many other performers share at least one film with `performer`.
uint32_t costarCount(const CreditGraph &graph, uint32_t performer);

// The number of links from `source` to every performer, -1 where none leads.
std::vector<int> linksFrom(const CreditGraph &graph, uint32_t source);

// The tails of two-person films that hang off the performers `reached` puts at
// some number of links (as linksFrom gives them), in the name order of their
// free ends: each from its free end, a performer with one film, to the
// performer it hangs from. Empty when there are none.
std::vector<std::vector<uint32_t>> danglingTails(const CreditGraph &graph,
                                                 const std::vector<int> &reached);

#endif  // BENCH_REFERENCE_SEARCH_H_
