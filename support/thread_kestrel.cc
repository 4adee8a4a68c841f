#include "support/thread_kestrel.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <utility>

#include "support/assertion.h"

namespace {

constexpr int kMaxThreads = 1500;  // the last slot is never used
constexpr int kMaxArgs = 12;
constexpr int kMaxNameLength = 30;
constexpr int kMaxRunningPerScan = 250;
constexpr size_t kThreadStackBytes = 81920;
constexpr int kMaxSemaphores = 1000;
constexpr int kListingPriority = -18;
constexpr long SECOND = 1000000;  // microseconds

constexpr char kLiveMagic = 103;
constexpr char kFreedMagic = 18;

struct ThreadStart {
  ThreadFunction fn;
  uintptr_t arg[kMaxArgs];
  int nArg;
  int index;
};

struct MyThread {
  pthread_t realThread;
  char name[kMaxNameLength + 1];
  char isrunning;
  std::atomic<Semaphore> blockedOn;  // read by ListAllThreads without the semaphore's mutex
  ThreadStart *threadStart;
};

}  // namespace

struct SemaphoreImplementation {
  std::atomic<char> magic;
  // Changed under mutex; atomic because ListAllSemaphores reads them without it.
  std::atomic<int> count;
  std::atomic<int> threadsBlocked;
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  char name[kMaxNameLength + 1];
};

namespace {

// Guarded by the private lock, except where noted.
MyThread *threadList[kMaxThreads];
std::atomic<int> numThreads{0};        // also read without the lock by ThreadIndex
std::atomic<int> gLiveThreadCount{0};  // also read without the lock by RunAllThreads
Semaphore semaList[kMaxSemaphores];
int numSemas = 0;

// Written once by InitThreadPackage before any other package thread exists.
bool gPackageInitialized = false;
bool gTraceOn = false;
pthread_t gSchedulerThread;
pthread_key_t gExitKey;
pthread_key_t gIndexKey;
Semaphore librarySema;
Semaphore threadsStarted;

pthread_mutex_t gPrivateMutex;
std::atomic<pthread_t> gPrivateOwner{0};  // compared without the mutex by would-be owners
int gPrivateCount = 0;

pthread_cond_t condition_not_full;
std::atomic<bool> finished{false};  // read without the lock by the dispatcher

// A registration wakes the dispatcher for a scan at once, rather than at its next
// one-second tick; gRegistered, guarded by gWakeMutex, keeps a wake that comes
// during a scan from being lost.
pthread_mutex_t gWakeMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gWakeCondition;
bool gRegistered = false;

[[noreturn]] __attribute__((format(printf, 1, 2))) void ReportFatalError(const char *format, ...) {
  int lastError = errno;
  fputs("Fatal thread error: ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  if (lastError != 0) {
    errno = lastError;
    perror("Thread Package");
  }
  fflush(stderr);
  abort();
}

void CheckInitialized() {
  if (!gPackageInitialized) ReportFatalError("Thread package has not been initialized!");
}

void *GetBlock(size_t sizeInBytes) {
  void *block = malloc(sizeInBytes);
  if (block == NULL) ReportFatalError("Failure in allocating memory.");
  return block;
}

// Copies at most the first 30 characters of debugName, or the placeholder name.
void SetName(char *name, const char *debugName) {
  if (debugName == NULL) debugName = "<No name set>";
  strncpy(name, debugName, kMaxNameLength);
  name[kMaxNameLength] = '\0';
}

void AcquirePrivateLock() {
  if (gPrivateOwner == pthread_self()) {
    gPrivateCount++;
    return;
  }
  pthread_mutex_lock(&gPrivateMutex);
  gPrivateOwner = pthread_self();
}

void ReleasePrivateLock() {
  ASSERT(gPrivateOwner == pthread_self());
  if (gPrivateCount > 0) {
    gPrivateCount--;
    return;
  }
  gPrivateOwner = 0;
  pthread_mutex_unlock(&gPrivateMutex);
}

__attribute__((format(printf, 1, 2))) void SafeTracePrint(const char *format, ...) {
  AcquirePrivateLock();
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  ReleasePrivateLock();
}

// The slot is kept one up, so that a thread that has not stored it yet (whose
// value reads as zero) is told apart from the thread in slot 0.
void *IndexKeyValue(int slot) { return reinterpret_cast<void *>(static_cast<intptr_t>(slot) + 1); }

// Returns the calling thread's slot, or -1 for a thread the package did not start
// or that has not yet passed the start gate.
int ThreadIndex() {
  intptr_t slot = reinterpret_cast<intptr_t>(pthread_getspecific(gIndexKey)) - 1;
  return slot >= 0 && slot < numThreads ? static_cast<int>(slot) : -1;
}

// Returns the calling thread's record, or NULL when it has none.
MyThread *CurrentThread() {
  int slot = ThreadIndex();
  return slot == -1 ? NULL : threadList[slot];
}

const char *DisplayName(const MyThread *thread) {
  return thread == NULL ? "<Unknown thread>" : thread->name;
}

// Enters thread into the lowest free slot below 1,499, waiting for a thread to
// end while there is none, and records the slot in its start record.
void ThreadAdd(MyThread *thread) {
  AcquirePrivateLock();
  int slot;
  for (;;) {
    slot = 0;
    while (slot < numThreads && threadList[slot] != NULL) slot++;
    if (slot < kMaxThreads - 1) break;
    // The mutex stays held from the scan into the wait, so no end slips between.
    gPrivateOwner = 0;
    pthread_cond_wait(&condition_not_full, &gPrivateMutex);
    gPrivateOwner = pthread_self();
  }
  if (slot == numThreads) numThreads++;
  threadList[slot] = thread;
  thread->threadStart->index = slot;
  gLiveThreadCount++;
  ReleasePrivateLock();
  pthread_mutex_lock(&gWakeMutex);
  gRegistered = true;
  pthread_cond_signal(&gWakeCondition);
  pthread_mutex_unlock(&gWakeMutex);
}

// Waits a second, or less when a thread is registered meanwhile.
void AwaitNextScan() {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += 1;
  pthread_mutex_lock(&gWakeMutex);
  while (!gRegistered) {
    if (pthread_cond_timedwait(&gWakeCondition, &gWakeMutex, &until) == ETIMEDOUT) break;
  }
  gRegistered = false;
  pthread_mutex_unlock(&gWakeMutex);
}

template <size_t>
using Word = uintptr_t;

template <size_t... I>
void CallWithWords(ThreadFunction fn, const uintptr_t *arg, std::index_sequence<I...>) {
  reinterpret_cast<void (*)(Word<I>...)>(fn)(arg[I]...);
}

template <size_t N>
void CallWith(ThreadFunction fn, const uintptr_t *arg) {
  CallWithWords(fn, arg, std::make_index_sequence<N>());
}

typedef void (*Caller)(ThreadFunction fn, const uintptr_t *arg);

// Returns the table whose entry n calls a thread function with the first n words.
template <size_t... N>
const Caller *CallersFor(std::index_sequence<N...>) {
  static const Caller kCallers[] = {&CallWith<N>...};
  return kCallers;
}

void *ThreadMain(void *record) {
  MyThread *thread = static_cast<MyThread *>(record);
  SemaphoreWait(threadsStarted);
  SemaphoreSignal(threadsStarted);
  ThreadStart *start = thread->threadStart;
  pthread_setspecific(gExitKey, thread);
  pthread_setspecific(gIndexKey, IndexKeyValue(start->index));
  // Waits until the scan that created this thread is over.
  AcquirePrivateLock();
  ReleasePrivateLock();
  if (start->nArg >= 0 && start->nArg <= kMaxArgs) {
    CallersFor(std::make_index_sequence<kMaxArgs + 1>())[start->nArg](start->fn, start->arg);
  } else {
    ASSERT(0);
  }
  thread->threadStart = NULL;
  free(start);
  return NULL;
}

void ThreadExit(void *) {
  int slot = ThreadIndex();
  if (slot == -1) return;
  if (gTraceOn) SafeTracePrint("\tTRACE: Thread \"%s\" exiting\n", DisplayName(threadList[slot]));
  AcquirePrivateLock();
  threadList[slot] = NULL;
  gLiveThreadCount--;
  ReleasePrivateLock();
  pthread_cond_signal(&condition_not_full);
}

// Starts a detached POSIX thread with the package's stack size; false if it cannot.
bool CreateDetachedThread(pthread_t *id, void *(*body)(void *), void *arg) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kThreadStackBytes);
  int status = pthread_create(id, &attributes, body, arg);
  pthread_attr_destroy(&attributes);
  return status == 0;
}

// Creates the POSIX threads of registered threads, once a second and whenever a
// thread is registered, holding back a thread while 250 running or newly created
// threads stand in lower slots.
void *ThreadProcessor(void *) {
  while (!finished) {
    int running = 0;
    AcquirePrivateLock();
    for (int slot = 0; slot < numThreads; slot++) {
      MyThread *thread = threadList[slot];
      if (thread == NULL) continue;
      if (thread->isrunning) {
        running++;
      } else if (running < kMaxRunningPerScan) {
        running++;
        thread->isrunning = 1;
        if (!CreateDetachedThread(&thread->realThread, ThreadMain, thread)) {
          ReportFatalError("Failure to create new thread.");
        }
      }
    }
    ReleasePrivateLock();
    AwaitNextScan();
  }
  return NULL;
}

void PrintThreadStatus(const MyThread *thread) {
  printf("ListAllThreads: \"%s\" ", thread->name);
  if (thread->blockedOn != NULL) {
    Semaphore s = thread->blockedOn;
    printf("waiting on semaphore \"%s\"\n", s == NULL ? "<Unknown semaphore>" : s->name);
  } else {
    printf("ready to run\n");
  }
}

// Prints every live entry of one of the two registries, raised to the listing
// priority so that the listing is not interleaved with the threads it shows.
template <typename Entry, typename Count, typename Printer>
void ListRegistry(Entry *const registry, const Count &count, Printer print) {
  CheckInitialized();
  setpriority(PRIO_PROCESS, 0, kListingPriority);
  AcquirePrivateLock();
  for (int slot = 0; slot < count; slot++) {
    if (registry[slot] != NULL) print(registry[slot]);
  }
  setpriority(PRIO_PROCESS, 0, 0);
  ReleasePrivateLock();
}

void SemaphoreAdd(Semaphore s) {
  AcquirePrivateLock();
  int slot = 0;
  while (slot < numSemas && semaList[slot] != NULL) slot++;
  if (slot == numSemas) {
    numSemas++;
    if (numSemas > kMaxSemaphores) {
      ReportFatalError("Cannot create more than %d semaphores.", kMaxSemaphores);
    }
  }
  semaList[slot] = s;
  ReleasePrivateLock();
}

// Ends the process unless s is a live semaphore; operation names the caller.
void CheckSemaphore(Semaphore s, const char *operation) {
  if (s != NULL && s->magic == kLiveMagic) return;
  const char *what = s == NULL ? "NULL" : s->magic == kFreedMagic ? "Freed" : "Corrupted";
  ReportFatalError("%s semaphore passed to %s\n", what, operation);
}

void PrintSemaphoreStatus(Semaphore s) {
  if (s->magic != kLiveMagic) return;
  printf("ListAllSemaphores: \"%s\" has current value %d ", s->name, s->count.load());
  int blocked = s->threadsBlocked;
  if (blocked != 0) {
    printf("(%d thread%s waiting)\n", blocked, blocked == 1 ? "" : "s");
  } else {
    printf("(no threads waiting)\n");
  }
}

}  // namespace

void InitThreadPackage(bool traceFlag) {
  int highestPriority = sched_get_priority_max(SCHED_OTHER);
  if (gPackageInitialized) ReportFatalError("Thread package initialized more than once.");
  pthread_cond_init(&condition_not_full, NULL);
  gPackageInitialized = true;
  gTraceOn = traceFlag;
  srandom(static_cast<unsigned int>(time(NULL)));
  gSchedulerThread = pthread_self();
  sched_param priority = {};
  priority.sched_priority = highestPriority;
  pthread_setschedparam(gSchedulerThread, SCHED_OTHER, &priority);
  pthread_key_create(&gExitKey, ThreadExit);
  pthread_key_create(&gIndexKey, NULL);
  pthread_mutex_init(&gPrivateMutex, NULL);
  pthread_condattr_t monotonic;
  pthread_condattr_init(&monotonic);
  pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
  pthread_cond_init(&gWakeCondition, &monotonic);
  pthread_condattr_destroy(&monotonic);
  librarySema = SemaphoreNew("<Library lock>", 1);
  threadsStarted = SemaphoreNew("<Awaiting RunAllThreads()>", 0);
  pthread_t dispatcher;
  if (!CreateDetachedThread(&dispatcher, ThreadProcessor, NULL)) {
    ReportFatalError("Failure to create new thread.");
  }
}

void TermThreadPackage() {}

void ThreadNew(const char *debugName, ThreadFunction func, int nArg, ...) {
  CheckInitialized();
  MyThread *thread = new (GetBlock(sizeof(MyThread))) MyThread();
  thread->realThread = 0;
  SetName(thread->name, debugName);
  thread->blockedOn = NULL;
  ThreadStart *start = new (GetBlock(sizeof(ThreadStart))) ThreadStart();
  start->fn = func;
  ASSERT(nArg <= 12);
  start->nArg = nArg;
  va_list args;
  va_start(args, nArg);
  for (int i = 0; i < nArg; i++) start->arg[i] = va_arg(args, uintptr_t);
  va_end(args);
  thread->threadStart = start;
  thread->isrunning = 0;
  ThreadAdd(thread);
}

void RunAllThreads() {
  CheckInitialized();
  SemaphoreSignal(threadsStarted);
  while (gLiveThreadCount > 0) {
    long guess = random();
    timespec pause = {0, guess % 1000000};
    nanosleep(&pause, NULL);
  }
  finished = true;
}

const char *ThreadName() {
  MyThread *thread = CurrentThread();
  if (random() % 4 == 1) sched_yield();
  return DisplayName(thread);
}

void ThreadSleep(int microSecs) {
  timespec pause = {microSecs / SECOND, (microSecs % SECOND) * 1000};
  nanosleep(&pause, NULL);
}

void ListAllThreads() { ListRegistry(threadList, numThreads, PrintThreadStatus); }

void AcquireLibraryLock() {
  CheckInitialized();
  SemaphoreWait(librarySema);
}

void ReleaseLibraryLock() {
  CheckInitialized();
  SemaphoreSignal(librarySema);
}

Semaphore SemaphoreNew(const char *debugName, int initialValue) {
  CheckInitialized();
  if (initialValue < 0) ReportFatalError("Cannot create semaphore with negative value.");
  Semaphore s = new (GetBlock(sizeof(SemaphoreImplementation))) SemaphoreImplementation();
  s->magic = kLiveMagic;
  s->count = initialValue;
  s->threadsBlocked = 0;
  pthread_mutex_init(&s->mutex, NULL);
  pthread_cond_init(&s->condition, NULL);
  SetName(s->name, debugName);
  SemaphoreAdd(s);
  return s;
}

void SemaphoreWait(Semaphore s) {
  CheckInitialized();
  CheckSemaphore(s, "SemaphoreWait");
  MyThread *thread = CurrentThread();
  pthread_mutex_lock(&s->mutex);
  while (s->count == 0) {
    if (gTraceOn) {
      SafeTracePrint("\tTRACE: Thread \"%s\" blocked, waiting on \"%s\" semaphore\n",
                     DisplayName(thread), s->name);
    }
    if (thread != NULL) thread->blockedOn = s;
    s->threadsBlocked++;
    pthread_cond_wait(&s->condition, &s->mutex);
    s->threadsBlocked--;
  }
  if (gTraceOn) {
    SafeTracePrint("\tTRACE: Thread \"%s\" acquired \"%s\" semaphore\n", DisplayName(thread),
                   s->name);
  }
  if (thread != NULL) thread->blockedOn = NULL;
  s->count--;
  pthread_mutex_unlock(&s->mutex);
  sched_yield();
}

void SemaphoreSignal(Semaphore s) {
  CheckInitialized();
  CheckSemaphore(s, "SemaphoreSignal");
  sched_yield();
  pthread_mutex_lock(&s->mutex);
  if (gTraceOn) {
    SafeTracePrint("\tTRACE: Thread \"%s\" signalled \"%s\" semaphore\n", ThreadName(), s->name);
  }
  s->count++;
  pthread_cond_signal(&s->condition);
  pthread_mutex_unlock(&s->mutex);
}

void SemaphoreFree(Semaphore s) {
  CheckInitialized();
  CheckSemaphore(s, "SemaphoreFree");
  pthread_mutex_destroy(&s->mutex);
  pthread_cond_destroy(&s->condition);
  s->magic = kFreedMagic;
  AcquirePrivateLock();
  for (int slot = 0; slot < numSemas; slot++) {
    if (semaList[slot] == s) semaList[slot] = NULL;
  }
  ReleasePrivateLock();
}

const char *SemaphoreName(Semaphore s) {
  CheckInitialized();
  CheckSemaphore(s, "SemaphoreName");
  return s->name;
}

void ListAllSemaphores() { ListRegistry(semaList, numSemas, PrintSemaphoreStatus); }
