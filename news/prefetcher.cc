#include "news/prefetcher.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "news/feed-reader.h"
#include "news/redirect-rule.h"

// One answer of a plan, with its body read whole.
struct FetchedAnswer {
  std::string address;       // what was fetched
  urlconnection connection;  // the header's fields; its stream is closed
  bool hadStream;            // whether the connection had a body to read
  std::string body;
};

enum PlanState {
  kPlanned,    // no thread has started it
  kFetching,   // a thread (or the indexing itself) is fetching it
  kFetched,    // its answers are ready
  kAbandoned,  // the indexing ended it while it was being fetched
};

// One fetch of the one-at-a-time run: a feed or an article, from its first
// address through the redirects it follows.
struct PlannedFetch {
  std::string address;
  bool isFeed;
  PlanState state;
  std::vector<FetchedAnswer> answers;  // made by one thread, then read by the indexing
};

namespace {

PlannedFetch *NewPlan(const std::string &address, bool isFeed) {
  PlannedFetch *plan = new PlannedFetch;
  plan->address = address;
  plan->isFeed = isFeed;
  plan->state = kPlanned;
  return plan;
}

void DisposePlan(PlannedFetch *plan) {
  for (FetchedAnswer &answer : plan->answers) URLConnectionDispose(&answer.connection);
  delete plan;
}

// The connection ends a body at its bound, so room is made by doubling up to
// that bound and never past it: a document held takes no more than its bound.
void ReadAll(FILE *stream, std::string *body) {
  const size_t bound = kDefaultResponseBounds.bodyBytes;
  char chunk[16384];
  size_t read;
  while ((read = fread(chunk, 1, sizeof chunk, stream)) > 0) {
    size_t needed = body->size() + read;
    if (needed > body->capacity()) {
      size_t room = std::max(needed, 2 * body->capacity());
      if (needed <= bound) room = std::min(room, bound);
      body->reserve(room);
    }
    body->append(chunk, read);
  }
}

// Fetches plan's address and the targets of the redirects it follows, keeping
// every answer.
void FetchAnswers(PlannedFetch *plan) {
  std::string address = plan->address;
  for (int hop = 0;; hop++) {
    plan->answers.emplace_back();
    FetchedAnswer &answer = plan->answers.back();
    answer.address = address;
    url u;
    URLNewAbsolute(&u, address.c_str());
    URLConnectionNew(&answer.connection, &u);
    URLDispose(&u);
    answer.hadStream = answer.connection.dataStream != NULL;
    if (answer.hadStream) {
      ReadAll(answer.connection.dataStream, &answer.body);
      fclose(answer.connection.dataStream);
      answer.connection.dataStream = NULL;
    }
    const urlconnection &header = answer.connection;
    if (!IsFollowed(kFollowMovedOrFound, header.responseCode) || header.newUrl == NULL ||
        hop >= kMaxRedirects) {
      return;
    }
    address = RedirectTarget(address.c_str(), header.newUrl);
  }
}

// A stream over body, which must outlive it; NULL if none can be made.
FILE *OpenBody(const std::string &body) {
  return fmemopen(const_cast<char *>(body.data()), body.size(), "r");
}

void AddArticle(const char *, const char *link, void *articles) {
  static_cast<std::vector<PlannedFetch *> *>(articles)->push_back(NewPlan(link, false));
}

// Moves into *urlconn answer `hop` of plan if it came from address; false
// otherwise.
bool OpenAnswer(PlannedFetch *plan, int hop, const char *address, urlconnection *urlconn) {
  if (hop >= static_cast<int>(plan->answers.size())) return false;
  FetchedAnswer &answer = plan->answers[hop];
  if (answer.address != address) return false;
  *urlconn = answer.connection;
  memset(&answer.connection, 0, sizeof answer.connection);
  if (answer.hadStream) {
    urlconn->dataStream = OpenBody(answer.body);
    // As when no stream can be made over a socket: no connection.
    if (urlconn->dataStream == NULL) URLConnectionDispose(urlconn);
  }
  return true;
}

}  // namespace

Prefetcher::Prefetcher(const std::vector<std::string> &feeds, int threads)
    : feeds_(feeds),
      threads_(threads),
      plansAhead_(static_cast<size_t>(kPlansAheadPerThread * threads)) {
  if (!feeds_.empty()) {
    plans_.push_back(NewPlan(feeds_[nextFeed_++], true));
    feedWaiting_ = true;
  }
  lock_ = SemaphoreNew("Prefetcher lock", 1);
  fetchersWake_ = SemaphoreNew("Plans within reach", static_cast<int>(plans_.size()));
  planFetched_ = SemaphoreNew("Plan fetched", 0);
}

Prefetcher::~Prefetcher() {
  for (PlannedFetch *plan : plans_) DisposePlan(plan);
  SemaphoreFree(planFetched_);
  SemaphoreFree(fetchersWake_);
  SemaphoreFree(lock_);
}

void Prefetcher::RunFetcher() {
  for (;;) {
    SemaphoreWait(lock_);
    if (finished_) {
      SemaphoreSignal(lock_);
      return;
    }
    PlannedFetch *plan = NextToStart();
    SemaphoreSignal(lock_);
    if (plan == NULL) {
      SemaphoreWait(fetchersWake_);
    } else {
      Fetch(plan);
    }
  }
}

void Prefetcher::Finish() {
  SemaphoreWait(lock_);
  finished_ = true;
  SemaphoreSignal(lock_);
  for (int i = 0; i < threads_; i++) SemaphoreSignal(fetchersWake_);
}

void Prefetcher::Begin(const char *address) { taken_.push_back(TakeNext(address)); }

void Prefetcher::Open(int hop, const url *u, const char *address, urlconnection *urlconn) {
  PlannedFetch *plan = taken_.back();
  if (plan != NULL) WaitUntilFetched(plan);
  if (plan == NULL || !OpenAnswer(plan, hop, address, urlconn)) URLConnectionNew(urlconn, u);
}

// A plan still being fetched is left to its thread, which disposes of it.
void Prefetcher::End() {
  PlannedFetch *plan = taken_.back();
  taken_.pop_back();
  if (plan == NULL) return;
  SemaphoreWait(lock_);
  bool fetched = plan->state == kFetched;
  if (!fetched) plan->state = kAbandoned;
  SemaphoreSignal(lock_);
  if (fetched) DisposePlan(plan);
}

// Takes the next plan off the queue if it starts at address; one that no thread
// has started is fetched here and now.
PlannedFetch *Prefetcher::TakeNext(const char *address) {
  SemaphoreWait(lock_);
  PlannedFetch *plan = plans_.empty() || plans_.front()->address != address ? NULL : plans_.front();
  bool unstarted = false;
  if (plan != NULL) {
    size_t oldLimit = StartLimit();
    plans_.pop_front();
    unstarted = plan->state == kPlanned;
    if (unstarted) {
      plan->state = kFetching;
      if (feedWaiting_ && waitingFeed_ == first_) feedWaiting_ = false;
    }
    first_++;
    if (nextToStart_ < first_) nextToStart_ = first_;
    WakeFetchersUpTo(oldLimit);
  }
  SemaphoreSignal(lock_);
  if (unstarted) Fetch(plan);
  return plan;
}

void Prefetcher::WaitUntilFetched(PlannedFetch *plan) {
  SemaphoreWait(lock_);
  while (plan->state != kFetched) {
    SemaphoreSignal(lock_);
    SemaphoreWait(planFetched_);
    SemaphoreWait(lock_);
  }
  SemaphoreSignal(lock_);
}

// Fetches plan and what follows a feed, then hands it to the indexing, or drops
// it if the indexing has ended it meanwhile.
void Prefetcher::Fetch(PlannedFetch *plan) {
  FetchAnswers(plan);
  if (plan->isFeed) PlanFeedContents(plan);
  SemaphoreWait(lock_);
  bool abandoned = plan->state == kAbandoned;
  plan->state = kFetched;
  SemaphoreSignal(lock_);
  if (abandoned) {
    DisposePlan(plan);
  } else {
    SemaphoreSignal(planFetched_);
  }
}

// Plans an article for each item of a feed that answered 200, then the next feed.
void Prefetcher::PlanFeedContents(PlannedFetch *feed) {
  std::vector<PlannedFetch *> next;
  const FetchedAnswer &last = feed->answers.back();
  if (last.connection.responseCode == 200 && last.hadStream) {
    FILE *body = OpenBody(last.body);
    if (body != NULL) {
      // Only the indexing reports a feed that is not read whole.
      url u;
      URLNewAbsolute(&u, last.address.c_str());
      std::string unreported;
      ReadFeedItems(body, last.connection.contentCharset, &u, AddArticle, &next, &unreported);
      URLDispose(&u);
      fclose(body);
    }
  }
  SemaphoreWait(lock_);
  size_t oldLimit = StartLimit();
  plans_.insert(plans_.end(), next.begin(), next.end());
  if (nextFeed_ < feeds_.size()) {
    feedWaiting_ = true;
    waitingFeed_ = first_ + plans_.size();
    plans_.push_back(NewPlan(feeds_[nextFeed_++], true));
  }
  WakeFetchersUpTo(oldLimit);
  SemaphoreSignal(lock_);
}

// With the lock held: the plan a thread should start now, marked as started, or
// NULL when none within reach waits.
PlannedFetch *Prefetcher::NextToStart() {
  size_t limit = StartLimit();
  PlannedFetch *plan = NULL;
  if (feedWaiting_ && waitingFeed_ < limit) {
    plan = plans_[waitingFeed_ - first_];
    feedWaiting_ = false;
  }
  while (plan == NULL && nextToStart_ < limit) {
    PlannedFetch *next = plans_[nextToStart_++ - first_];
    if (next->state == kPlanned) plan = next;
  }
  if (plan != NULL) plan->state = kFetching;
  return plan;
}

// With the lock held: one unit for each plan that has come within reach.
void Prefetcher::WakeFetchersUpTo(size_t oldLimit) {
  for (size_t limit = StartLimit(); limit > oldLimit; limit--) SemaphoreSignal(fetchersWake_);
}

// One past the number of the last plan a thread may start.
size_t Prefetcher::StartLimit() const {
  return first_ + (plans_.size() < plansAhead_ ? plans_.size() : plansAhead_);
}
