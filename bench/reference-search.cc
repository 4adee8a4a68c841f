/*
 * Plain breadth-first searches over a CreditGraph, stepping from performer to film to co-star.
 * referenceChain prints a shortest chain of at most kLongestChain links, linksFrom gives every
 * performer's distance from one source, costarCount counts distinct co-stars, and danglingTails
 * follows runs of two-person films out from one-film performers. The searches mark a film used
 * when it is first expanded, since its whole cast is enqueued then, so no cast is scanned twice.
 */
#include "bench/reference-search.h"

#include <utility>

namespace {

const uint32_t kNoParent = UINT32_MAX;

// A performer reached by the search, and how: through `film` from the entry at
// `parent` of the queue.
struct Reached {
  // Links from the search's start; entries already at kLongestChain are not expanded.
  uint32_t performer;
  uint32_t parent;
  uint32_t film;
  int links;
};

std::string printedChain(const CreditGraph &graph, const std::vector<Reached> &queue, uint32_t last,
                         bool fromTarget) {
  std::vector<uint32_t> performers, films;
  // Each step back adds one film except at the root, so films is one shorter than performers and
  // line i joins performers i and i + 1.
  for (uint32_t at = last; at != kNoParent; at = queue[at].parent) {
    performers.push_back(queue[at].performer);
    if (queue[at].parent != kNoParent) films.push_back(queue[at].film);
  }
  // Collected from the end; a search that began at the target already reads in
  // the order the user entered the two names.
  if (!fromTarget) {
    performers = std::vector<uint32_t>(performers.rbegin(), performers.rend());
    films = std::vector<uint32_t>(films.rbegin(), films.rend());
  }
  std::string text = "\n";
  for (size_t i = 0; i < films.size(); i++) {
    text += "\t" + std::string(graph.name(performers[i])) + " was in \"" +
            std::string(graph.title(films[i])) + "\" (" + std::to_string(graph.year(films[i])) +
            ") with " + std::string(graph.name(performers[i + 1])) + ".\n";
  }
  return text + "\n";
}

}  // namespace

std::string referenceChain(const CreditGraph &graph, uint32_t source, uint32_t dest) {
  // Searches from the end with fewer films, the source on a tie; fromTarget undoes the swap when
  // printing.
  bool fromTarget = graph.credits(source).size() > graph.credits(dest).size();
  if (fromTarget) std::swap(source, dest);
  std::vector<bool> filmUsed(graph.filmCount()), performerUsed(graph.performerCount());
  std::vector<Reached> queue{{source, kNoParent, 0, 0}};
  performerUsed[source] = true;
  for (uint32_t head = 0; head < queue.size() && queue[head].links < kLongestChain; head++) {
    const Reached here = queue[head];
    for (uint32_t film : graph.credits(here.performer)) {
      if (filmUsed[film]) continue;
      filmUsed[film] = true;
      for (uint32_t costar : graph.cast(film)) {
        if (performerUsed[costar]) continue;
        performerUsed[costar] = true;
        queue.push_back({costar, head, film, here.links + 1});
        // Checked on enqueue; breadth-first order makes this chain a shortest one.
        if (costar == dest) {
          return printedChain(graph, queue, static_cast<uint32_t>(queue.size() - 1), fromTarget);
        }
      }
    }
  }
  return "\nNo path between those two people could be found.\n\n";
}

uint32_t costarCount(const CreditGraph &graph, uint32_t performer) {
  std::vector<bool> seen(graph.performerCount());
  seen[performer] = true;
  uint32_t count = 0;
  for (uint32_t film : graph.credits(performer)) {
    for (uint32_t costar : graph.cast(film)) {
      // seen starts with the performer, so they never count, and a co-star of several films counts
      // once.
      if (!seen[costar]) count++;
      seen[costar] = true;
    }
  }
  return count;
}

std::vector<int> linksFrom(const CreditGraph &graph, uint32_t source) {
  // -1 marks performers that no chain reaches.
  std::vector<int> links(graph.performerCount(), -1);
  std::vector<bool> filmUsed(graph.filmCount());
  std::vector<uint32_t> queue{source};
  links[source] = 0;
  for (size_t head = 0; head < queue.size(); head++) {
    for (uint32_t film : graph.credits(queue[head])) {
      if (filmUsed[film]) continue;
      filmUsed[film] = true;
      for (uint32_t costar : graph.cast(film)) {
        if (links[costar] != -1) continue;
        links[costar] = links[queue[head]] + 1;
        queue.push_back(costar);
      }
    }
  }
  return links;
}

std::vector<std::vector<uint32_t>> danglingTails(const CreditGraph &graph,
                                                 const std::vector<int> &reached) {
  std::vector<std::vector<uint32_t>> tails;
  for (uint32_t end = 0; end < graph.performerCount(); end++) {
    // A tail starts at a reached one-film performer and crosses only films with two cast members,
    // going on while the person reached has exactly two films. For example, A in f {A, B}, B in f
    // and g, g {B, C}, and C in three films gives {A, B, C}.
    if (reached[end] < 0 || graph.credits(end).size() != 1) continue;
    std::vector<uint32_t> tail{end};
    uint32_t film = *graph.credits(end).begin();
    // Bounded, so that a credit list naming one film twice cannot walk forever.
    while (graph.cast(film).size() == 2 && tail.size() <= graph.performerCount()) {
      const uint32_t *pair = graph.cast(film).begin();
      tail.push_back(pair[0] == tail.back() ? pair[1] : pair[0]);
      CreditGraph::Ids films = graph.credits(tail.back());
      if (films.size() != 2) break;
      film = films.first[0] == film ? films.first[1] : films.first[0];
    }
    // A one-element tail, whose film had another cast size, is dropped.
    if (tail.size() > 1) tails.push_back(std::move(tail));
  }
  return tails;
}
