// A small thread package over POSIX threads: named threads held at a start gate
// until RunAllThreads lets them go, counting semaphores, a global library lock,
// optional trace lines on standard error and status listings on standard output.
//
// Every misuse ends the process: "Fatal thread error: " and the message on
// standard error (then, if the last error code is set, "Thread Package: " and
// the system's message), then abort.
#ifndef SUPPORT_THREAD_KESTREL_H_
#define SUPPORT_THREAD_KESTREL_H_

#include <stdint.h>

#include <type_traits>

// Handle of a semaphore; its record is never released, so a freed handle is caught.
typedef struct SemaphoreImplementation *Semaphore;

// What a thread runs. It is called with the arguments given to ThreadNew, each
// passed as one pointer-size word; AsThreadFunction turns a function into this form.
typedef void (*ThreadFunction)();

// Sets the package up and starts its dispatcher; must come first, exactly once.
// With traceFlag true, semaphore traffic and thread exits are traced to stderr.
void InitThreadPackage(bool traceFlag);

// Does nothing; the package lives until the process ends.
void TermThreadPackage();

// Registers a thread named debugName (or "<No name set>" when NULL; only the first
// 30 characters are kept) that will call func with the nArg (0 to 12) pointer-size
// words that follow. Blocks while all 1,499 thread slots are taken.
void ThreadNew(const char *debugName, ThreadFunction func, int nArg, ...);

// Opens the start gate and returns once every registered thread has ended,
// including threads registered meanwhile. Called once, by the initialising thread.
void RunAllThreads();

// Returns the calling thread's name, or "<Unknown thread>" for a thread the
// package did not start. The text stays valid until the process ends.
const char *ThreadName();

// Sleeps the calling thread for microSecs microseconds.
void ThreadSleep(int microSecs);

// Prints one line per registered thread that has not ended to standard output.
void ListAllThreads();

// Take and give back the package-wide "<Library lock>"; it is not recursive.
void AcquireLibraryLock();
void ReleaseLibraryLock();

// Returns a new semaphore of value initialValue (0 or more), named debugName (or
// "<No name set>" when NULL; only the first 30 characters are kept). At most
// 1,000 semaphores are live at a time, the package's own two included.
Semaphore SemaphoreNew(const char *debugName, int initialValue);

// Takes one unit from s, waiting while its value is 0.
void SemaphoreWait(Semaphore s);

// Adds one unit to s and wakes at most one waiting thread.
void SemaphoreSignal(Semaphore s);

// Ends s; any later use of the handle is a fatal error.
void SemaphoreFree(Semaphore s);

// Returns the name of s, owned by the semaphore.
const char *SemaphoreName(Semaphore s);

// Prints one line per live semaphore to standard output.
void ListAllSemaphores();

// Returns fn in the form ThreadNew takes, for a function of up to 12 parameters
// that each fit one pointer-size word.
template <typename... Words>
ThreadFunction AsThreadFunction(void (*fn)(Words...)) {
  static_assert(sizeof...(Words) <= 12, "a thread takes at most 12 arguments");
  static_assert(((sizeof(Words) <= sizeof(uintptr_t) &&
                  (std::is_integral<Words>::value || std::is_pointer<Words>::value)) &&
                 ...),
                "each argument of a thread is one pointer-size word");
  return reinterpret_cast<ThreadFunction>(fn);
}

#endif  // SUPPORT_THREAD_KESTREL_H_
