// Fetches ahead of the indexing, with the threads of the thread package, the
// feeds and articles that the one-at-a-time indexing will ask for, in the order
// it will ask for them. The indexing still asks for each in turn and gets the
// answers a fetch of its own would have got; it alone scans, prints and indexes,
// so what it prints and the index it builds do not depend on the threads.
//
// The plan of fetches follows from the documents alone: each feed of the list,
// then, once a feed has been fetched, an article for each item it holds, then
// the next feed. Whether an article is indexed or seen before depends on the
// indexing, so an article may be fetched that the indexing then does not want;
// such an answer is dropped unread. A plan's redirects (301 and 302) are followed
// at once, as the indexing would follow them.
//
// Memory stays bounded: a thread starts a plan only while fewer than
// kPlansAheadPerThread per thread lie between it and the indexing's next, and a
// plan's documents are released once the indexing is done with it. Within that
// reach plans start in order, but a feed first: its articles can be planned only
// once it is in. A server
// that stalls holds one thread until its time-out; the others go on fetching
// ahead. When the indexing reaches a plan that no thread has started, it fetches
// that one itself.
#ifndef NEWS_PREFETCHER_H_
#define NEWS_PREFETCHER_H_

#include <deque>
#include <string>
#include <vector>

#include "news/document-source.h"
#include "support/thread_kestrel.h"

struct PlannedFetch;

class Prefetcher : public DocumentSource {
 public:
  static constexpr int kPlansAheadPerThread = 4;

  // feeds: the feed addresses in the order of the list. threads: how many
  // threads will run RunFetcher (1 or more). The thread package must be
  // initialised.
  Prefetcher(const std::vector<std::string> &feeds, int threads);
  ~Prefetcher() override;

  // The body of each fetching thread: returns once Finish has been called.
  void RunFetcher();

  // The indexing wants no more: the fetching threads end.
  void Finish();

  // The indexing's side. Begin takes the next plan if it starts at address (it
  // always does while the indexing asks as planned; otherwise that fetch's
  // answers are fetched on the spot), and Open waits until it has been fetched.
  void Begin(const char *address) override;
  void Open(int hop, const url *u, const char *address, urlconnection *urlconn) override;
  void End() override;

 private:
  PlannedFetch *TakeNext(const char *address);
  PlannedFetch *NextToStart();
  void WaitUntilFetched(PlannedFetch *plan);
  void Fetch(PlannedFetch *plan);
  void PlanFeedContents(PlannedFetch *feed);
  void WakeFetchersUpTo(size_t oldLimit);
  size_t StartLimit() const;

  const std::vector<std::string> feeds_;
  const int threads_;
  const size_t plansAhead_;
  Semaphore lock_;                    // guards the fields below and plans' states; one unit
  Semaphore fetchersWake_;            // a unit for each plan that came within reach
  Semaphore planFetched_;             // a unit for each plan fetched
  std::deque<PlannedFetch *> plans_;  // not yet taken by the indexing, from number first_ on
  size_t first_ = 0;
  size_t nextToStart_ = 0;    // no plan before this number waits for a thread
  bool feedWaiting_ = false;  // whether a feed's plan waits for a thread...
  size_t waitingFeed_ = 0;    // ...and its number (at most one feed's plan waits)
  size_t nextFeed_ = 0;       // the feed whose plan comes next
  bool finished_ = false;
  std::vector<PlannedFetch *> taken_;  // the indexing's open fetches, innermost last
};

#endif  // NEWS_PREFETCHER_H_
