// Fetches ahead of the indexing, with the threads of the thread package, the
// feeds and articles that the one-at-a-time indexing will ask for, in the order
// it will ask for them, and asks each server for exactly what the one-at-a-time
// run asks for. The indexing still asks for each in turn and gets the answers a
// fetch of its own would have got; it alone scans, prints and indexes, so what it
// prints and the index it builds do not depend on the threads.
//
// The plan follows the one-at-a-time run: each feed of the list, then an article
// for each item of the feed, then the next feed. A plan's redirects (301 and 302)
// are followed as the indexing follows them. An article's address is fetched
// only where the indexing will not skip it as seen before: the plan knows which
// earlier articles were indexed, and an address waits while an earlier article
// that could still make it seen before (one of the same title, or one at the same
// address) has no outcome yet. An earlier article redirected to an address that a
// later one has already fetched takes that answer over, as the one-at-a-time run
// would have fetched it there first; the later one asks again if it still must.
//
// Memory stays bounded: the bodies fetched ahead and not yet read share one
// budget (kBudgetBytes); a thread whose document does not fit waits until the
// indexing frees room, or until the indexing reaches that document and reads the
// rest of it straight from the server. When the indexing reaches a fetch no
// thread has started, it fetches it itself.
#ifndef NEWS_PREFETCHER_H_
#define NEWS_PREFETCHER_H_

#include <stddef.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "news/document-source.h"
#include "support/thread_kestrel.h"

struct PlannedFetch;
struct FetchedAnswer;

class Prefetcher : public DocumentSource {
 public:
  static constexpr int kPlansAheadPerThread = 4;
  static constexpr size_t kBudgetBytes = 32 << 20;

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
  // answers are fetched on the spot), Open hands over the answer of a hop once it
  // is in, and End gives the plan's outcome for the plans after it.
  void Begin(const char *address) override;
  void Open(int hop, const url *u, const char *address, urlconnection *urlconn) override;
  void End() override;

  // Test seam: each fetching thread pauses up to maxMicros, at random, at every
  // point where it hands work over to the indexing or to another thread, so
  // that a wrong order of hand-over shows. 0 switches it off.
  static void DelayHandOversForTesting(int maxMicros);

 private:
  FetchedAnswer *NextToFetch();
  bool AnyToFetch() const;
  FetchedAnswer *Advance(PlannedFetch *plan);
  int Decide(const PlannedFetch *plan) const;
  FetchedAnswer *Claim(PlannedFetch *plan, bool *isNew);
  void Revoke(PlannedFetch *plan, size_t hop);
  void Follow(PlannedFetch *plan, FetchedAnswer *answer);
  void FetchHop(FetchedAnswer *answer, bool mayWait);
  bool ReadBody(FetchedAnswer *answer, bool mayWait);
  void Deliver(FetchedAnswer *answer);
  void HandOver(FetchedAnswer *answer, PlannedFetch *plan, size_t hop, urlconnection *urlconn);
  void DisposeAnswer(FetchedAnswer *answer);
  void WakeFetcher();
  void WakeIndexing();
  void FreeRoom();

  const std::vector<std::string> feeds_;
  const size_t plansAhead_;
  // Guards everything below and the plans' and answers' states. A plain mutex:
  // the package's semaphores yield the processor at every wait and signal, which
  // the lock taken a few times per fetch cannot afford.
  std::mutex lock_;
  Semaphore workToDo_;   // a unit for each idle thread woken to look for work
  Semaphore answerIn_;   // a unit when the indexing waits and an answer comes in
  Semaphore roomFreed_;  // a unit for each thread woken to look for room again
  int idleFetchers_ = 0;
  int waitingForRoom_ = 0;
  bool indexingWaits_ = false;
  std::deque<PlannedFetch *> plans_;  // the plans the indexing has not ended, in order
  size_t nextNumber_ = 0;             // the number of the next plan made
  size_t nextToBegin_ = 0;            // the number of the plan the indexing begins next
  size_t nextFeed_ = 0;               // the feed whose plan comes next
  bool finished_ = false;
  size_t budgetUsed_ = 0;
  std::vector<FetchedAnswer *> unowned_;  // answers no plan has, for whoever asks first
  // The indexed articles, as the same-article rule compares them, case-folded:
  // their addresses, and their titles each with its server.
  std::unordered_set<std::string> indexedAddresses_;
  std::unordered_set<std::string> indexedTitlesOnServers_;
  std::vector<PlannedFetch *> taken_;  // the indexing's open fetches, innermost last
};

#endif  // NEWS_PREFETCHER_H_
