#include "news/fetch-runner.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "news/feed-reader.h"
#include "support/assertion.h"
#include "support/url.h"

void NetworkFetcher::open(const std::string &address, urlconnection *urlconn) {
  url u;
  URLNewAbsolute(&u, address.c_str());
  URLConnectionNew(urlconn, &u);
  URLDispose(&u);
}

enum class HeldState {
  kFetching,  // a worker reads it: no one else touches it
  kPaused,    // its body waits for room in the budget
  kIn,        // complete: header kept, a body read whole
  kLive,      // fetched by the printer, its body still on the socket
  kTaken,     // the printer reads it
};

// One answer: the header's fields stay in connection (its stream closed once a
// body is held, so that URLConnectionCut still says whether it was cut).
struct FetchRunner::Held {
  urlconnection connection;
  HeldState state = HeldState::kFetching;
  bool workerWaits = false;  // a worker waits for room for it: it may not go yet
  bool bodyHeld = false;
  // The body in blocks (BlockBytes), so that holding it never copies it and
  // takes no more than the budget charged for it.
  std::vector<std::string> body;
  size_t charged = 0;
};

namespace {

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

FetchAnswer HeadOf(const urlconnection &connection) {
  FetchAnswer head;
  head.code = connection.responseCode;
  if (connection.responseMessage != NULL) head.message = connection.responseMessage;
  head.hasLocation = connection.newUrl != NULL;
  if (head.hasLocation) head.location = connection.newUrl;
  const char *cut = URLConnectionCut(&connection);
  if (cut != NULL) head.cut = cut;
  const char *fault = URLConnectionDecodingFault(&connection);
  if (fault != NULL) head.fault = fault;
  return head;
}

void AddItem(const char *title, const char *link, void *items) {
  static_cast<std::vector<FeedLink> *>(items)->push_back(FeedLink{title, link});
}

// A stream over what is held of a body, then, if live is not NULL, the rest of
// it straight from the server; held must outlive the stream, which closes live.
// NULL if no stream can be made.
struct HeldThenLive {
  const std::vector<std::string> *held;
  size_t block;
  size_t offset;
  FILE *live;
};

ssize_t ReadHeldThenLive(void *cookie, char *buffer, size_t size) {
  HeldThenLive *source = static_cast<HeldThenLive *>(cookie);
  const std::vector<std::string> &held = *source->held;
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

FILE *OpenHeldThenLive(const std::vector<std::string> *held, FILE *live) {
  HeldThenLive *source = new HeldThenLive{held, 0, 0, live};
  cookie_io_functions_t functions = {ReadHeldThenLive, NULL, NULL, CloseHeldThenLive};
  FILE *stream = fopencookie(source, "r", functions);
  if (stream == NULL) CloseHeldThenLive(source);
  return stream;
}

}  // namespace

FetchRunner::FetchRunner(const std::vector<std::string> &texts, Fetcher *fetcher, int workers,
                         size_t budgetBytes)
    : fetcher_(fetcher),
      articlesAhead_(kArticlesAheadPerWorker * static_cast<size_t>(workers)),
      budgetBytes_(budgetBytes),
      plan_(texts) {}

void FetchRunner::delayHandOversForTesting(int maxMicros) { gHandOverDelayMicros = maxMicros; }

FetchRunner::~FetchRunner() {
  for (auto &entry : held_) URLConnectionDispose(&entry.second->connection);
}

void FetchRunner::assertHeld(const Lock &lock) const {
  ASSERT(lock.owns_lock() && lock.mutex() == &mutex_);
}

void FetchRunner::tellChanged(const Lock &lock) {
  assertHeld(lock);
  changed_.notify_all();
  workAvailable_.notify_one();
}

FetchRunner::Held *FetchRunner::newHeld(size_t id, const Lock &lock) {
  assertHeld(lock);
  std::unique_ptr<Held> held(new Held);
  memset(&held->connection, 0, sizeof held->connection);
  Held *made = held.get();
  held_[id] = std::move(held);
  return made;
}

// Makes the request and gives the plan its answer: a feed's once it is read
// whole, any other's as soon as its header is in. live: the printer's own
// fetch, whose body it reads from the socket; otherwise a body the printer
// reads is held within the budget.
void FetchRunner::fetch(const FetchOrder &order, bool live) {
  Held *held;
  {
    Lock lock(mutex_);
    held = newHeld(order.id, lock);
  }
  // Only this thread touches held until its state leaves kFetching.
  urlconnection &connection = held->connection;
  fetcher_->open(order.address, &connection);
  FetchAnswer head = HeadOf(connection);
  if (order.kind == FetchKind::kFeed) {
    if (connection.responseCode == 200 && connection.dataStream != NULL) {
      url feedURL;
      URLNewAbsolute(&feedURL, order.address.c_str());
      head.itemsWhole =
          ReadFeedItems(connection.dataStream, connection.contentCharset, &feedURL, AddItem,
                        &head.items, &head.itemsReason, &head.itemsPassedOver);
      URLDispose(&feedURL);
      FetchAnswer read = HeadOf(connection);
      head.cut = read.cut;
      head.fault = read.fault;
    }
  }
  bool bodyRead = order.kind != FetchKind::kFeed && connection.dataStream != NULL &&
                  FetchPlan::bodyIsRead(order.kind, connection.responseCode);
  if (!bodyRead && connection.dataStream != NULL) {
    fclose(connection.dataStream);
    connection.dataStream = NULL;
  }
  if (!live) PauseForTesting();
  Lock lock(mutex_);
  plan_.answer(order.id, std::move(head));
  tellChanged(lock);
  if (!bodyRead || live) {
    held->state = bodyRead ? HeldState::kLive : HeldState::kIn;
    return;
  }
  // The plan goes on from the header while the body comes in.
  lock.unlock();
  if (!readBody(held)) return;
  PauseForTesting();
  lock.lock();
  held->bodyHeld = true;
  held->state = HeldState::kIn;
  tellChanged(lock);
}

// Reads held's body whole within the budget, waiting while it has no room;
// false, with held no longer this thread's, once the printer takes it over or
// the run has ended.
bool FetchRunner::readBody(Held *held) {
  std::vector<std::string> &body = held->body;
  FILE *stream = held->connection.dataStream;
  for (;;) {
    if (body.empty() || body.back().size() == BlockBytes(body.size() - 1)) {
      size_t blockBytes = BlockBytes(body.size());
      Lock lock(mutex_);
      held->workerWaits = true;
      auto mustWait = [this, held, blockBytes] {
        return budgetUsed_ + blockBytes > budgetBytes_ && held->state != HeldState::kTaken &&
               !finished_;
      };
      while (mustWait()) {
        held->state = HeldState::kPaused;
        tellChanged(lock);
        lock.unlock();
        PauseForTesting();
        lock.lock();
        if (mustWait()) changed_.wait(lock);
      }
      held->workerWaits = false;
      if (held->state == HeldState::kTaken || finished_) {
        tellChanged(lock);
        return false;
      }
      held->state = HeldState::kFetching;
      budgetUsed_ += blockBytes;
      held->charged += blockBytes;
      lock.unlock();
      body.emplace_back();
      body.back().reserve(blockBytes);
    }
    std::string &block = body.back();
    char chunk[16384];
    size_t room = BlockBytes(body.size() - 1) - block.size();
    size_t read = fread(chunk, 1, std::min(sizeof chunk, room), stream);
    if (read == 0) break;
    block.append(chunk, read);
  }
  fclose(stream);
  held->connection.dataStream = NULL;
  return true;
}

FetchRunner::Held *FetchRunner::waitForAnswer(size_t id, Lock &lock) {
  assertHeld(lock);
  Held *held = held_.at(id).get();
  changed_.wait(lock, [held] { return held->state != HeldState::kFetching; });
  return held;
}

bool FetchRunner::next(FetchEvent *event) {
  Lock lock(mutex_);
  for (;;) {
    if (plan_.waitsForFeeds()) plan_.addFeeds(std::vector<std::string>());
    if (plan_.nextEvent(event)) {
      // The cursor has moved: there may be more to fetch ahead.
      tellChanged(lock);
      return true;
    }
    if (plan_.done()) {
      finished_ = true;
      tellChanged(lock);
      workAvailable_.notify_all();
      return false;
    }
    FetchOrder order;
    if (idleWorkers_ == 0 && plan_.takeNeeded(&order)) {
      lock.unlock();
      fetch(order, true);
      lock.lock();
      continue;
    }
    tellChanged(lock);
    changed_.wait(lock);
  }
}

void FetchRunner::addFeeds(const std::vector<std::string> &feeds) {
  Lock lock(mutex_);
  plan_.addFeeds(feeds);
  tellChanged(lock);
}

urlconnection *FetchRunner::open(const FetchEvent &event) {
  Lock lock(mutex_);
  Held *held = waitForAnswer(event.answer, lock);
  urlconnection *connection = &held->connection;
  if (held->state == HeldState::kPaused) {
    connection->dataStream = OpenHeldThenLive(&held->body, connection->dataStream);
    // The worker that read it goes on to other work.
    tellChanged(lock);
  } else if (held->state == HeldState::kIn && held->bodyHeld) {
    connection->dataStream = OpenHeldThenLive(&held->body, NULL);
  }
  held->state = HeldState::kTaken;
  return connection;
}

void FetchRunner::close(const FetchEvent &event) {
  Lock lock(mutex_);
  for (size_t id : event.spent) dispose(id, lock);
  if (event.answer != kNoAnswer) dispose(event.answer, lock);
  tellChanged(lock);
}

void FetchRunner::dispose(size_t id, Lock &lock) {
  Held *held = waitForAnswer(id, lock);
  // A worker paused on it lets go once it sees it taken.
  held->state = HeldState::kTaken;
  tellChanged(lock);
  changed_.wait(lock, [held] { return !held->workerWaits; });
  URLConnectionDispose(&held->connection);
  budgetUsed_ -= held->charged;
  held_.erase(id);
}

void FetchRunner::work() {
  Lock lock(mutex_);
  while (!finished_) {
    FetchOrder order;
    // Articles are fetched ahead only while their bodies could be held.
    bool room = budgetUsed_ + kFirstBlockBytes <= budgetBytes_;
    if (plan_.takeAny(&order, room ? articlesAhead_ : 0)) {
      // There may be more: the next idle worker looks, and wakes the next.
      workAvailable_.notify_one();
      lock.unlock();
      PauseForTesting();
      fetch(order, false);
      lock.lock();
      continue;
    }
    idleWorkers_++;
    workAvailable_.wait(lock);
    idleWorkers_--;
  }
}
