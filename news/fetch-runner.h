// Runs a fetch plan: makes the requests the plan hands out and gives their
// answers back, deciding nothing itself. The printer takes the plan's events
// from the runner in the one-at-a-time order and reads the answers they name.
//
// With no workers every request is made by the printer's thread when the next
// event needs it, and every body is read straight from the server. With
// workers (threads the caller starts, each running work()), requests are made
// ahead as the plan allows; the bodies fetched ahead and not yet read share one
// budget, and a worker whose body does not fit waits for room, until the
// printer reaches that answer and takes it over: what is held, then the rest
// straight from the server. A feed is read whole, and its items handed to the
// plan, by whoever fetches it, so that its time limit counts only the server's
// time.
#ifndef NEWS_FETCH_RUNNER_H_
#define NEWS_FETCH_RUNNER_H_

#include <stddef.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "news/fetch-plan.h"
#include "support/urlconnection.h"

// How one request is made; tests answer from a desk of their own.
class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Fills *urlconn, as URLConnectionNew does, with the answer for address.
  virtual void open(const std::string &address, urlconnection *urlconn) = 0;
};

// Asks the server each address names.
class NetworkFetcher : public Fetcher {
 public:
  void open(const std::string &address, urlconnection *urlconn) override;
};

class FetchRunner {
 public:
  static constexpr size_t kBudgetBytes = 32 << 20;
  // Articles of the run, from the next event on, that a worker may fetch ahead.
  static constexpr size_t kArticlesAheadPerWorker = 4;

  // texts: the configuration texts, as FetchPlan takes them. workers: how
  // many threads will run work() (0: none). budgetBytes: what the bodies
  // fetched ahead may hold at once.
  FetchRunner(const std::vector<std::string> &texts, Fetcher *fetcher, int workers,
              size_t budgetBytes = kBudgetBytes);
  // Runs once every worker has returned from work().
  ~FetchRunner();

  // The printer's side. next() gives the next event, waiting for what it
  // needs; false once there are no more (the workers then end). A feed list
  // not given to addFeeds by the time its event has been handled names none.
  bool next(FetchEvent *event);
  void addFeeds(const std::vector<std::string> &feeds);
  // The connection of event's answer, its body from the start (a feed's
  // header alone: its items are the plan's); the runner's until close(event).
  urlconnection *open(const FetchEvent &event);
  // Lets go of event's answers, and of those it names as spent.
  void close(const FetchEvent &event);

  // The body of each worker: returns once next() has returned false.
  void work();

  // Test seam: each worker pauses up to maxMicros, at random, wherever it hands
  // work over (after taking a request, after the header, after the body, while
  // it waits for room), so that a wrong order of hand-over shows. 0: none.
  static void delayHandOversForTesting(int maxMicros);

  struct Held;

 private:
  using Lock = std::unique_lock<std::mutex>;

  void assertHeld(const Lock &lock) const;
  Held *newHeld(size_t id, const Lock &lock);
  void fetch(const FetchOrder &order, bool live);
  bool readBody(Held *held);
  Held *waitForAnswer(size_t id, Lock &lock);
  void dispose(size_t id, Lock &lock);
  // Wakes whoever waits on changed_, and one idle worker; the lock is held.
  void tellChanged(const Lock &lock);

  Fetcher *const fetcher_;
  const size_t articlesAhead_;
  const size_t budgetBytes_;
  // Guards everything below; changes to any of it are told through
  // tellChanged().
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Idle workers wait here alone and are woken one at a time, each waking the
  // next when it finds work: waking every worker at every change cost more
  // processor time than instant answers.
  std::condition_variable workAvailable_;
  FetchPlan plan_;
  std::unordered_map<size_t, std::unique_ptr<Held>> held_;
  size_t budgetUsed_ = 0;
  int idleWorkers_ = 0;
  bool finished_ = false;
};

#endif  // NEWS_FETCH_RUNNER_H_
