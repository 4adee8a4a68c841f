#include "news/prefetcher.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "news/feed-reader.h"
#include "news/redirect-rule.h"

struct FeedItem {
  std::string title;
  std::string link;
};

enum AnswerState {
  kAnswerFetching,  // a thread (or the indexing) is fetching it
  kAnswerPaused,    // its body waits for room in the budget
  kAnswerIn,        // complete: header kept, body held whole
  kAnswerTaken,     // handed to the indexing, which reads it
};

// One request and its answer. The header's fields stay in connection (its stream
// closed once the body is held, so that URLConnectionCut still says whether the
// answer was cut); only a 200's body is read, as the indexing reads no other.
struct FetchedAnswer {
  std::string address;   // as asked for
  std::string identity;  // the request as the server sees it: scheme and full name
  std::string foldedServer;
  std::string foldedFullName;
  PlannedFetch *owner;  // the plan whose hop it is; NULL while no plan has it
  AnswerState state;
  urlconnection connection;
  int code;
  bool hasLocation;
  std::string location;
  bool headerIn;
  // The body in blocks (BlockBytes), so that holding it never copies it and
  // takes no more than the budget charged for it.
  std::vector<std::string> body;
  size_t charged;               // budget held for body
  bool busy;                    // a thread is fetching it or waits to read on
  bool disposeWhenIdle;         // no one wants it: the busy thread disposes of it
  std::vector<FeedItem> items;  // a feed's, read from body
};

// One fetch of the one-at-a-time run: a feed or an article, from its first
// address through the redirects it follows.
struct PlannedFetch {
  size_t number;  // its place in the run's order of fetches
  bool isFeed;
  std::string title;  // an article's
  std::string foldedTitle;
  std::string address;
  std::vector<FetchedAnswer *> hops;  // the answers of its hops so far, in order
  // The address of the next hop to fetch; empty once the plan has an outcome.
  std::string next;
  std::string nextIdentity;
  std::string nextFoldedServer;
  std::string nextFoldedFullName;
  size_t followed;  // hops whose answer the plan has gone on from
  bool resolved;    // no more hops: an outcome or skipped as seen before
  bool taken;       // the indexing has begun it
  size_t opened;    // hops handed to the indexing
};

namespace {

enum Decision { kSeenBefore, kWaitForEarlier, kFetchNow };

// A body's first block is small, as most documents are; the rest are larger,
// but below the size that malloc maps afresh for each block and unmaps again.
constexpr size_t kFirstBlockBytes = 16 << 10;
constexpr size_t kBlockBytes = 64 << 10;

size_t BlockBytes(size_t blocksBefore) {
  return blocksBefore == 0 ? kFirstBlockBytes : kBlockBytes;
}

std::atomic<int> gHandOverDelayMicros{0};

// The test seam's pause; nothing unless a test set a delay.
void PauseForTesting() {
  int most = gHandOverDelayMicros;
  if (most <= 0) return;
  thread_local unsigned int seed = static_cast<unsigned int>(time(NULL)) ^
                                   static_cast<unsigned int>(reinterpret_cast<uintptr_t>(&seed));
  timespec pause = {0, static_cast<long>(rand_r(&seed) % (most + 1)) * 1000L};
  nanosleep(&pause, NULL);
}

// Letter case folded as the same-article rule folds it (the program never
// changes its locale).
std::string Folded(const char *text) {
  std::string folded(text);
  for (char &c : folded) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::string TitleOnServer(const std::string &foldedTitle, const std::string &foldedServer) {
  return foldedTitle + '\0' + foldedServer;
}

// Where a followed redirect leads: the Location of its answer, read against the
// address that was asked for.
std::string FollowedAddress(const FetchedAnswer *answer) {
  return RedirectTarget(answer->address.c_str(), answer->location.c_str());
}

// The request for u as the server sees it.
std::string IdentityOf(const url *u) {
  return std::string(u->scheme == kSchemeHttps ? "s " : "p ") + u->fullName;
}

void SetNext(PlannedFetch *plan, const std::string &address) {
  plan->next = address;
  url u;
  URLNewAbsolute(&u, address.c_str());
  plan->nextIdentity = IdentityOf(&u);
  plan->nextFoldedServer = Folded(u.serverName);
  plan->nextFoldedFullName = Folded(u.fullName);
  URLDispose(&u);
}

PlannedFetch *NewPlan(size_t number, const std::string &address, bool isFeed, const char *title) {
  PlannedFetch *plan = new PlannedFetch;
  plan->number = number;
  plan->isFeed = isFeed;
  plan->title = title;
  plan->foldedTitle = Folded(title);
  plan->address = address;
  plan->followed = 0;
  plan->resolved = false;
  plan->taken = false;
  plan->opened = 0;
  SetNext(plan, address);
  return plan;
}

FetchedAnswer *NewAnswer(PlannedFetch *plan) {
  FetchedAnswer *answer = new FetchedAnswer;
  answer->address = plan->next;
  answer->identity = plan->nextIdentity;
  answer->foldedServer = plan->nextFoldedServer;
  answer->foldedFullName = plan->nextFoldedFullName;
  answer->owner = plan;
  answer->state = kAnswerFetching;
  memset(&answer->connection, 0, sizeof answer->connection);
  answer->code = 0;
  answer->hasLocation = false;
  answer->headerIn = false;
  answer->charged = 0;
  answer->busy = false;
  answer->disposeWhenIdle = false;
  return answer;
}

// Keeps what following the answer needs from its header.
void KeepHeader(FetchedAnswer *answer, const urlconnection *connection) {
  answer->headerIn = true;
  answer->code = connection->responseCode;
  answer->hasLocation = connection->newUrl != NULL;
  if (answer->hasLocation) answer->location = connection->newUrl;
}

// An item without a link is skipped by the indexing, and so by the plan.
void AddItem(const char *title, const char *link, void *items) {
  if (link[0] == '\0') return;
  static_cast<std::vector<FeedItem> *>(items)->push_back(FeedItem{title, link});
}

// A stream over what is held of answer's body, then, if live is not NULL, the
// rest of it straight from the server; answer must outlive the stream, which
// closes live. NULL if no stream can be made.
struct HeldThenLive {
  const FetchedAnswer *answer;
  size_t block;
  size_t offset;
  FILE *live;
};

ssize_t ReadHeldThenLive(void *cookie, char *buffer, size_t size) {
  HeldThenLive *source = static_cast<HeldThenLive *>(cookie);
  const std::vector<std::string> &held = source->answer->body;
  while (source->block < held.size() && source->offset == held[source->block].size()) {
    source->block++;
    source->offset = 0;
  }
  if (source->block < held.size()) {
    const std::string &block = held[source->block];
    size_t count = std::min(size, block.size() - source->offset);
    memcpy(buffer, block.data() + source->offset, count);
    source->offset += count;
    return static_cast<ssize_t>(count);
  }
  if (source->live == NULL) return 0;
  return static_cast<ssize_t>(fread(buffer, 1, size, source->live));
}

int CloseHeldThenLive(void *cookie) {
  HeldThenLive *source = static_cast<HeldThenLive *>(cookie);
  if (source->live != NULL) fclose(source->live);
  delete source;
  return 0;
}

FILE *OpenHeldThenLive(const FetchedAnswer *answer, FILE *live) {
  HeldThenLive *source = new HeldThenLive{answer, 0, 0, live};
  cookie_io_functions_t functions = {ReadHeldThenLive, NULL, NULL, CloseHeldThenLive};
  FILE *stream = fopencookie(source, "r", functions);
  if (stream == NULL) CloseHeldThenLive(source);
  return stream;
}

}  // namespace

void Prefetcher::DelayHandOversForTesting(int maxMicros) { gHandOverDelayMicros = maxMicros; }

Prefetcher::Prefetcher(const std::vector<std::string> &feeds, int threads)
    : feeds_(feeds), plansAhead_(static_cast<size_t>(kPlansAheadPerThread * threads)) {
  if (!feeds_.empty()) plans_.push_back(NewPlan(nextNumber_++, feeds_[nextFeed_++], true, ""));
  workToDo_ = SemaphoreNew("Work to do", 0);
  answerIn_ = SemaphoreNew("Answer in", 0);
  roomFreed_ = SemaphoreNew("Room freed", 0);
}

// Runs once every thread has ended, so that nothing is busy.
Prefetcher::~Prefetcher() {
  for (PlannedFetch *plan : plans_) {
    for (FetchedAnswer *answer : plan->hops) DisposeAnswer(answer);
    delete plan;
  }
  for (FetchedAnswer *answer : unowned_) DisposeAnswer(answer);
  SemaphoreFree(roomFreed_);
  SemaphoreFree(answerIn_);
  SemaphoreFree(workToDo_);
}

void Prefetcher::RunFetcher() {
  lock_.lock();
  while (!finished_) {
    FetchedAnswer *answer = NextToFetch();
    if (answer == NULL) {
      idleFetchers_++;
      lock_.unlock();
      SemaphoreWait(workToDo_);
      lock_.lock();
      continue;
    }
    // Another thread is woken only when there is more to fetch: a wake for
    // nothing costs two switches of the processor.
    if (AnyToFetch()) WakeFetcher();
    lock_.unlock();
    PauseForTesting();
    FetchHop(answer, true);
    lock_.lock();
  }
  lock_.unlock();
}

void Prefetcher::Finish() {
  lock_.lock();
  finished_ = true;
  for (; idleFetchers_ > 0; idleFetchers_--) SemaphoreSignal(workToDo_);
  FreeRoom();
  lock_.unlock();
}

void Prefetcher::Begin(const char *address) {
  lock_.lock();
  PlannedFetch *plan = NULL;
  for (PlannedFetch *candidate : plans_) {
    if (candidate->taken) continue;
    if (candidate->address == address) plan = candidate;
    break;
  }
  if (plan != NULL) {
    plan->taken = true;
    nextToBegin_ = plan->number + 1;
    WakeFetcher();
  }
  lock_.unlock();
  taken_.push_back(plan);
}

// The answer of hop `hop` as it was fetched ahead, or fetched here when no one
// has asked for it; the plan learns each answer's header before the indexing
// reads its body, so that the plans after it go on from the same outcome.
void Prefetcher::Open(int hop, const url *u, const char *address, urlconnection *urlconn) {
  PlannedFetch *plan = taken_.back();
  if (plan == NULL) {
    URLConnectionNew(urlconn, u);
    return;
  }
  size_t at = static_cast<size_t>(hop);
  lock_.lock();
  for (;;) {
    if (at == plan->hops.size()) {
      // The indexing has decided to fetch this address: so has the plan.
      SetNext(plan, address);
      plan->resolved = false;
      plan->followed = at;
      bool isNew;
      FetchedAnswer *answer = Claim(plan, &isNew);
      if (!isNew) continue;
      answer->busy = true;
      lock_.unlock();
      if (plan->isFeed) {
        // Read whole, so that its items can be planned.
        FetchHop(answer, false);
        lock_.lock();
        continue;
      }
      URLConnectionNew(urlconn, u);
      lock_.lock();
      KeepHeader(answer, urlconn);
      answer->busy = false;
      answer->state = kAnswerTaken;
      plan->opened = at + 1;
      Follow(plan, answer);
      WakeFetcher();
      lock_.unlock();
      return;
    }
    FetchedAnswer *answer = at < plan->hops.size() ? plan->hops[at] : NULL;
    if (answer == NULL || answer->identity != IdentityOf(u) || answer->state == kAnswerTaken) {
      // Not what was planned: fetched on the spot.
      lock_.unlock();
      URLConnectionNew(urlconn, u);
      return;
    }
    if (answer->state == kAnswerIn || answer->state == kAnswerPaused) {
      HandOver(answer, plan, at, urlconn);
      lock_.unlock();
      return;
    }
    indexingWaits_ = true;
    lock_.unlock();
    SemaphoreWait(answerIn_);
    lock_.lock();
  }
}

// The plan's outcome is now the indexing's: an article whose last answer handed
// over was a 200 has been indexed.
void Prefetcher::End() {
  PlannedFetch *plan = taken_.back();
  taken_.pop_back();
  if (plan == NULL) return;
  lock_.lock();
  if (!plan->isFeed && plan->opened > 0 && plan->hops[plan->opened - 1]->code == 200) {
    const FetchedAnswer *last = plan->hops[plan->opened - 1];
    indexedAddresses_.insert(last->foldedFullName);
    indexedTitlesOnServers_.insert(TitleOnServer(plan->foldedTitle, last->foldedServer));
  }
  for (FetchedAnswer *answer : plan->hops) {
    if (answer->state == kAnswerIn || answer->state == kAnswerTaken) {
      DisposeAnswer(answer);
    } else {
      // Fetched ahead for a hop the indexing did not take.
      answer->owner = NULL;
      unowned_.push_back(answer);
    }
  }
  plans_.erase(std::find(plans_.begin(), plans_.end(), plan));
  delete plan;
  WakeFetcher();
  lock_.unlock();
}

// With the lock held: the new answer of a plan within reach for a thread to
// fetch now; NULL when there is none. Feeds come first, as their articles can
// be planned only once they are in.
FetchedAnswer *Prefetcher::NextToFetch() {
  if (budgetUsed_ >= kBudgetBytes) return NULL;
  size_t limit = nextToBegin_ + plansAhead_;
  for (int pass = 0; pass < 2; pass++) {
    for (PlannedFetch *plan : plans_) {
      if (plan->number >= limit) break;
      if (pass == 0 && !plan->isFeed) continue;
      FetchedAnswer *answer = Advance(plan);
      if (answer != NULL) {
        answer->busy = true;
        return answer;
      }
    }
  }
  return NULL;
}

// With the lock held: whether a plan within reach has a next hop that a thread
// could start now (a rough look: no answer is claimed, none followed).
bool Prefetcher::AnyToFetch() const {
  if (budgetUsed_ >= kBudgetBytes || idleFetchers_ == 0) return false;
  size_t limit = nextToBegin_ + plansAhead_;
  for (const PlannedFetch *plan : plans_) {
    if (plan->number >= limit) break;
    if (!plan->resolved && plan->followed == plan->hops.size() && Decide(plan) == kFetchNow) {
      return true;
    }
  }
  return false;
}

// With the lock held: takes plan as far as the answers in and its decisions
// allow; returns a new answer for the caller to fetch, or NULL.
FetchedAnswer *Prefetcher::Advance(PlannedFetch *plan) {
  for (;;) {
    if (plan->resolved) return NULL;
    if (plan->followed < plan->hops.size()) {
      FetchedAnswer *last = plan->hops.back();
      bool known = plan->isFeed ? last->state == kAnswerIn : last->headerIn;
      if (!known) return NULL;
      Follow(plan, last);
      continue;
    }
    switch (Decide(plan)) {
      case kSeenBefore:
        plan->resolved = true;
        plan->next.clear();
        return NULL;
      case kWaitForEarlier:
        return NULL;
      case kFetchNow:
        break;
    }
    bool isNew;
    FetchedAnswer *answer = Claim(plan, &isNew);
    if (isNew) return answer;
  }
}

// With the lock held: whether the one-at-a-time run fetches plan's next
// address, given what is known of the plans before it.
int Prefetcher::Decide(const PlannedFetch *plan) const {
  if (plan->isFeed) return kFetchNow;
  if (indexedAddresses_.count(plan->nextFoldedFullName) != 0 ||
      indexedTitlesOnServers_.count(TitleOnServer(plan->foldedTitle, plan->nextFoldedServer)) !=
          0) {
    return kSeenBefore;
  }
  // An earlier article may still be indexed under this title or address.
  for (const PlannedFetch *earlier : plans_) {
    if (earlier == plan) break;
    if (earlier->isFeed) continue;
    if (earlier->foldedTitle == plan->foldedTitle) return kWaitForEarlier;
    if (!earlier->resolved && earlier->nextFoldedFullName == plan->nextFoldedFullName) {
      return kWaitForEarlier;
    }
    for (const FetchedAnswer *answer : earlier->hops) {
      if (answer->foldedFullName == plan->nextFoldedFullName) return kWaitForEarlier;
    }
  }
  return kFetchNow;
}

// With the lock held: the answer for plan's next address, made its next hop.
// An article takes an answer that no plan has, or one that a later article
// fetched ahead, which then asks again; otherwise *isNew and the answer is
// still to be fetched.
FetchedAnswer *Prefetcher::Claim(PlannedFetch *plan, bool *isNew) {
  *isNew = false;
  FetchedAnswer *found = NULL;
  if (!plan->isFeed) {
    for (size_t i = 0; found == NULL && i < unowned_.size(); i++) {
      if (unowned_[i]->identity != plan->nextIdentity) continue;
      found = unowned_[i];
      unowned_.erase(unowned_.begin() + static_cast<long>(i));
    }
    bool later = false;
    for (size_t p = 0; found == NULL && p < plans_.size(); p++) {
      PlannedFetch *other = plans_[p];
      if (other == plan) later = true;
      if (!later || other == plan || other->isFeed) continue;
      for (size_t hop = 0; hop < other->hops.size(); hop++) {
        if (other->hops[hop]->identity != plan->nextIdentity) continue;
        found = other->hops[hop];
        Revoke(other, hop);
        break;
      }
    }
  }
  if (found == NULL) {
    found = NewAnswer(plan);
    *isNew = true;
  }
  found->owner = plan;
  plan->hops.push_back(found);
  return found;
}

// With the lock held: plan gives up its answers from hop on, the one at hop
// to the caller and the rest to whoever asks first, and is to fetch hop again.
void Prefetcher::Revoke(PlannedFetch *plan, size_t hop) {
  for (size_t later = hop + 1; later < plan->hops.size(); later++) {
    plan->hops[later]->owner = NULL;
    unowned_.push_back(plan->hops[later]);
  }
  SetNext(plan, plan->hops[hop]->address);
  plan->hops.resize(hop);
  plan->followed = hop;
  plan->resolved = false;
}

// With the lock held: goes on from plan's last answer, whose header is in (and,
// for a feed, whose body is read): to the redirect's target, or to the plan's
// outcome; a feed's outcome plans its articles and the next feed.
void Prefetcher::Follow(PlannedFetch *plan, FetchedAnswer *answer) {
  size_t hop = plan->hops.size() - 1;
  plan->followed = plan->hops.size();
  if (IsFollowed(kFollowMovedOrFound, answer->code) && answer->hasLocation &&
      static_cast<int>(hop) < kMaxRedirects) {
    SetNext(plan, FollowedAddress(answer));
    return;
  }
  plan->resolved = true;
  plan->next.clear();
  if (!plan->isFeed) return;
  for (const FeedItem &item : answer->items) {
    plans_.push_back(NewPlan(nextNumber_++, item.link, false, item.title.c_str()));
  }
  answer->items.clear();
  if (nextFeed_ < feeds_.size()) {
    plans_.push_back(NewPlan(nextNumber_++, feeds_[nextFeed_++], true, ""));
  }
}

// Fetches answer, which the caller has marked busy: its header, then a 200's
// body and, for a feed, its items. The plan learns the header of an article at
// once, and the rest once it is in.
void Prefetcher::FetchHop(FetchedAnswer *answer, bool mayWait) {
  url u;
  URLNewAbsolute(&u, answer->address.c_str());
  URLConnectionNew(&answer->connection, &u);
  URLDispose(&u);
  PauseForTesting();
  lock_.lock();
  KeepHeader(answer, &answer->connection);
  PlannedFetch *owner = answer->owner;
  bool feed = owner != NULL && owner->isFeed;
  if (!feed && owner != NULL && owner->hops.back() == answer) {
    Follow(owner, answer);
    WakeFetcher();
  }
  lock_.unlock();
  FILE *stream = answer->connection.dataStream;
  if (stream != NULL && answer->code == 200) {
    if (!ReadBody(answer, mayWait)) return;
    if (feed) {
      FILE *body = OpenHeldThenLive(answer, NULL);
      if (body != NULL) {
        // Only the indexing reports a feed that is not read whole.
        url feedURL;
        URLNewAbsolute(&feedURL, answer->address.c_str());
        std::string unreported;
        ReadFeedItems(body, answer->connection.contentCharset, &feedURL, AddItem, &answer->items,
                      &unreported);
        URLDispose(&feedURL);
        fclose(body);
      }
    }
  }
  // Only a 200's body is read, by the indexing too.
  if (stream != NULL) fclose(stream);
  answer->connection.dataStream = NULL;
  PauseForTesting();
  lock_.lock();
  Deliver(answer);
  lock_.unlock();
}

// Reads answer's body whole, holding it within the budget; a thread that may
// wait does so while the budget has no room, unless the indexing takes the
// answer over meanwhile (false then: the answer is no longer the thread's).
bool Prefetcher::ReadBody(FetchedAnswer *answer, bool mayWait) {
  std::vector<std::string> &body = answer->body;
  for (;;) {
    if (body.empty() || body.back().size() == BlockBytes(body.size() - 1)) {
      size_t blockBytes = BlockBytes(body.size());
      lock_.lock();
      while (mayWait && budgetUsed_ + blockBytes > kBudgetBytes && !finished_) {
        answer->state = kAnswerPaused;
        WakeIndexing();
        waitingForRoom_++;
        lock_.unlock();
        PauseForTesting();
        SemaphoreWait(roomFreed_);
        lock_.lock();
        if (answer->state == kAnswerTaken) {
          answer->busy = false;
          if (answer->disposeWhenIdle) DisposeAnswer(answer);
          lock_.unlock();
          return false;
        }
        answer->state = kAnswerFetching;
      }
      budgetUsed_ += blockBytes;
      answer->charged += blockBytes;
      lock_.unlock();
      body.emplace_back();
      body.back().reserve(blockBytes);
    }
    std::string &block = body.back();
    char chunk[16384];
    size_t room = BlockBytes(body.size() - 1) - block.size();
    size_t read = fread(chunk, 1, std::min(sizeof chunk, room), answer->connection.dataStream);
    if (read == 0) return true;
    block.append(chunk, read);
  }
}

// With the lock held: answer is in; its plan goes on from it, and whoever
// waits for it is told.
void Prefetcher::Deliver(FetchedAnswer *answer) {
  answer->busy = false;
  if (answer->disposeWhenIdle) {
    DisposeAnswer(answer);
    return;
  }
  answer->state = kAnswerIn;
  PlannedFetch *owner = answer->owner;
  if (owner != NULL && owner->followed < owner->hops.size() && owner->hops.back() == answer) {
    Follow(owner, answer);
  }
  WakeIndexing();
  WakeFetcher();
}

// With the lock held: moves answer, in or waiting for room, into *urlconn for
// the indexing; a body still being read goes on straight from the server.
void Prefetcher::HandOver(FetchedAnswer *answer, PlannedFetch *plan, size_t hop,
                          urlconnection *urlconn) {
  *urlconn = answer->connection;
  memset(&answer->connection, 0, sizeof answer->connection);
  if (answer->state == kAnswerPaused) {
    urlconn->dataStream = OpenHeldThenLive(answer, urlconn->dataStream);
    // The thread that read it stops waiting for room.
    FreeRoom();
  } else if (answer->code == 200) {
    urlconn->dataStream = OpenHeldThenLive(answer, NULL);
  }
  // As when no stream can be made over a socket: no connection.
  if (answer->code == 200 && urlconn->dataStream == NULL) URLConnectionDispose(urlconn);
  answer->state = kAnswerTaken;
  plan->opened = hop + 1;
}

// With the lock held. An answer still busy in a thread is disposed of by that
// thread once it lets go.
void Prefetcher::DisposeAnswer(FetchedAnswer *answer) {
  if (answer->busy) {
    answer->disposeWhenIdle = true;
    answer->owner = NULL;
    return;
  }
  URLConnectionDispose(&answer->connection);
  budgetUsed_ -= answer->charged;
  if (answer->charged > 0) FreeRoom();
  delete answer;
}

// One idle thread looks for work; one that finds some wakes the next, so that
// the threads do not all scan the plans at every change.
void Prefetcher::WakeFetcher() {
  if (idleFetchers_ == 0) return;
  idleFetchers_--;
  SemaphoreSignal(workToDo_);
}

void Prefetcher::WakeIndexing() {
  if (!indexingWaits_) return;
  indexingWaits_ = false;
  SemaphoreSignal(answerIn_);
}

void Prefetcher::FreeRoom() {
  for (; waitingForRoom_ > 0; waitingForRoom_--) SemaphoreSignal(roomFreed_);
}
