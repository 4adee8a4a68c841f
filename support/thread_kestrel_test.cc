/*
 * Tests the thread package by running each scenario in a child process of its own through gtest
 * death tests, because the package can be initialised only once per process and RunAllThreads ends
 * it. A scenario passes when its child exits with status 0 and its standard error matches a
 * pattern, usually "^$"; a fatal error or assertion passes when the child dies with the matching
 * message. Helpers capture what ListAllThreads and ListAllSemaphores print by redirecting
 * descriptor 1 to a temporary file, and poll those listings to learn that other threads have
 * reached a blocking point. Globals carry results from package threads back to the scenario body
 * and start fresh in each child.
 */
#include "support/thread_kestrel.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "support/platform.h"

namespace {

// ---------------------------------------------------------------------------
// Harness. The package is initialised once per process and RunAllThreads ends
// it, so every scenario runs in a child process of its own (a death test that
// is expected to exit normally). A child that finds a fault writes it on
// standard error and exits with status 1; the parent matches standard error.

[[noreturn]] void Fail(const std::string &what) {
  // Flushes buffered output first, because _exit does not flush stdio and the parent could
  // otherwise lose lines the scenario printed.
  fflush(stdout);
  fprintf(stderr, "scenario fault: %s\n", what.c_str());
  fflush(stderr);
  // _exit ends the child at once, skipping atexit handlers and static destructors while package
  // threads may still be running.
  _exit(1);
}

void Expect(bool ok, const std::string &what) {
  if (!ok) Fail(what);
}

void ExpectText(const std::string &expected, const std::string &actual, const std::string &what) {
  // Both texts go into the fault, so a mismatch shows in the parent's failed stderr match.
  if (expected != actual) Fail(what + "\n--- expected:\n" + expected + "\n--- actual:\n" + actual);
}

// EXPECT_EXIT needs the statement to end the process, so a scenario that returns normally is
// turned into exit status 0 after both streams are flushed.
[[noreturn]] void RunAndExit(void (*scenario)()) {
  scenario();
  fflush(stdout);
  fflush(stderr);
  _exit(0);
}

class ThreadPackageTest : public ::testing::Test {
 protected:
  // Children start afresh from exec, free of the parent's state.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The child must exit with status 0 and its standard error must match stderrPattern; "^$"
// therefore also rules out stray trace lines.
#define EXPECT_SCENARIO(scenario, stderrPattern) \
  EXPECT_EXIT(RunAndExit(scenario), ::testing::ExitedWithCode(0), stderrPattern)

// Returns what listing prints on standard output.
std::string OutputOf(void (*listing)()) {
  // Flushing before the redirect keeps earlier buffered output on the real standard output rather
  // than in the capture.
  fflush(stdout);
  FILE *capture = tmpfile();
  // A duplicate of descriptor 1 is kept so standard output can be restored once listing has run.
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(capture), STDOUT_FILENO);
  listing();
  // Flushes listing's buffered text into the temporary file before descriptor 1 is put back.
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  rewind(capture);
  for (int c = getc(capture); c != EOF; c = getc(capture)) text += static_cast<char>(c);
  fclose(capture);
  return text;
}

// Waits until listing prints line, a sign that other threads got where expected.
void WaitForLine(void (*listing)(), const std::string &line) {
  // ThreadSleep takes microseconds, so 6000 tries of 10,000 µs give the other threads about 60
  // seconds before the scenario fails.
  for (int attempt = 0; attempt < 6000; attempt++) {
    if (OutputOf(listing).find(line) != std::string::npos) return;
    ThreadSleep(10000);
  }
  Fail("never listed: " + line);
}

// The gate is closed while its value is 0, and waiting counts the threads blocked there. For
// example, GateLine("3 threads") matches three blocked threads, and "1 thread" is written in the
// singular.
std::string GateLine(const std::string &waiting) {
  return "ListAllSemaphores: \"<Awaiting RunAllThreads()>\" has current value 0 (" + waiting +
         " waiting)\n";
}

// The regular expression that matches text exactly.
std::string Literally(const std::string &text) {
  std::string pattern;
  for (char c : text) {
    // Puts a backslash before each regular-expression special character, so "a.b" becomes "a\.b".
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// A fatal thread error's report: the message, then the system's message when
// the last error code happens to be set.
std::string FatalPattern(const std::string &message) {
  // The optional second line covers the system's message, which is printed only when an error code
  // is set.
  return "^" + Literally("Fatal thread error: " + message + "\n") + "(Thread Package: [^\n]*\n)?$";
}

std::string AssertionPattern(const std::string &function, const std::string &condition) {
  // Solaris prints the condition, the file and the line but no function name; the line number is
  // matched by [0-9]+ so the library's line numbers can change.
  if (kSolarisBuild) {
    return "^" + Literally("Assertion failed: " + condition + ", file thread_kestrel.cc, line ") +
           "[0-9]+\n$";
  }
  // Elsewhere the message starts with the program name, the file and the line, and names the
  // failing function.
  return "^" + Literally("thread_kestrel_test: thread_kestrel.cc:") + "[0-9]+" +
         Literally(": " + function + ": Assertion `" + condition + "' failed.\n") + "$";
}

// ---------------------------------------------------------------------------
// The start gate and RunAllThreads.

std::atomic<int> gCalls{0};

// Several scenarios share this counter; each child starts it at 0.
void CountCall() { gCalls++; }

TEST_F(ThreadPackageTest, ThreadsWaitAtTheGateUntilRunAllThreads) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        // The third argument is the argument count; here the thread takes none.
        for (int i = 0; i < 3; i++) ThreadNew("counter", CountCall, 0);
        // Checking only after all three are blocked at the gate means gCalls == 0 cannot pass
        // merely because the threads were not yet created.
        WaitForLine(ListAllSemaphores, GateLine("3 threads"));
        Expect(gCalls == 0, "a thread ran before RunAllThreads");
        // Threads at the gate have no slot yet; none may pass for the thread in slot 0.
        ExpectText(
            "ListAllThreads: \"counter\" ready to run\n"
            "ListAllThreads: \"counter\" ready to run\n"
            "ListAllThreads: \"counter\" ready to run\n",
            OutputOf(ListAllThreads), "threads at the gate");
        RunAllThreads();
        // RunAllThreads returns only after every thread has ended, so all three increments are
        // visible.
        Expect(gCalls == 3, "RunAllThreads returned before every thread ran");
        ExpectText("", OutputOf(ListAllThreads), "listing after every thread ended");
      },
      "^$");
}

std::atomic<bool> gChildDone{false};

void LateChild() {
  // The child sleeps 100 ms, so it is still running after the parent has ended, and RunAllThreads
  // must wait beyond the threads it started itself.
  ThreadSleep(100000);
  gChildDone = true;
}

void Parent() { ThreadNew("child", LateChild, 0); }

TEST_F(ThreadPackageTest, RunAllThreadsWaitsForThreadsThatRunningThreadsRegister) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        ThreadNew("parent", Parent, 0);
        RunAllThreads();
        Expect(gChildDone, "RunAllThreads returned before the registered child ended");
      },
      "^$");
}

TEST_F(ThreadPackageTest, ThreadsRegisteredAfterRunAllThreadsNeverStart) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        auto start = std::chrono::steady_clock::now();
        RunAllThreads();
        // An empty table must let RunAllThreads return within 500 ms.
        Expect(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500),
               "RunAllThreads with no thread did not return at once");
        ThreadNew("too late", CountCall, 0);
        // The 2.5 s sleep spans more than two of the dispatcher's one-second scans.
        ThreadSleep(2500000);
        Expect(gCalls == 0, "a thread registered after RunAllThreads ran");
      },
      "^$");
}

// A thread registered after the dispatcher's first scan is created at once, not
// at its next one-second tick: it reaches the gate within a fraction of that.
TEST_F(ThreadPackageTest, ARegisteredThreadIsCreatedWithoutWaitingForTheNextScan) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        // The 200 ms sleep lets the dispatcher's first scan finish, so the thread is registered
        // between scans.
        ThreadSleep(200000);
        auto start = std::chrono::steady_clock::now();
        ThreadNew("prompt", CountCall, 0);
        WaitForLine(ListAllSemaphores, GateLine("1 thread"));
        // A 400 ms bound is well under the one-second tick.
        Expect(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400),
               "the registered thread waited for the dispatcher's next scan");
        RunAllThreads();
        Expect(gCalls == 1, "the thread did not run");
      },
      "^$");
}

// With 300 threads registered, the dispatcher creates those in slots 0 to 249
// (which wait at the gate) and holds the rest until a lower one has ended.
std::atomic<int> gEnded{0};
std::atomic<bool> gStartedTooEarly{false};

void EndInTurn(uintptr_t slot) {
  // The argument is the registration index, which the scenario takes as the slot. A thread at
  // index 250 or above that runs before any thread has ended shows that more than 250 were
  // started.
  if (slot >= 250 && gEnded == 0) gStartedTooEarly = true;
  gEnded++;
}

TEST_F(ThreadPackageTest, AScanRunsAtMost250Threads) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        for (uintptr_t slot = 0; slot < 300; slot++) {
          // AsThreadFunction adapts a typed function; 1 is the count of the word arguments that
          // follow.
          ThreadNew("scan", AsThreadFunction(EndInTurn), 1, slot);
        }
        WaitForLine(ListAllSemaphores, GateLine("250 threads"));
        // The 1.2 s sleep lets at least one more scan pass, so the check below shows that later
        // scans add nothing while all 250 are still at the gate.
        ThreadSleep(1200000);
        Expect(OutputOf(ListAllSemaphores).find(GateLine("250 threads")) != std::string::npos,
               "a later scan created more than 250 threads");
        RunAllThreads();
        Expect(!gStartedTooEarly, "a thread above slot 249 started before any thread ended");
        Expect(gEnded == 300, "not every thread ran");
      },
      "^$");
}

// With all 1,499 slots taken, "registrar" (slot 0) registers one more thread:
// ThreadNew must wait until "ender" (slot 1) ends and then take slot 1. The
// threads in slots 2 to 1,498 wait for the registrar's release, and "late"
// waits until the registrar has seen it in slot 1, since the dispatcher may
// start it at once.
Semaphore gRelease;
Semaphore gLateGo;
std::atomic<bool> gLateRegistered{false};
std::atomic<bool> gLateRan{false};

void Late() {
  SemaphoreWait(gLateGo);
  gLateRan = true;
}

void Ender() {
  ThreadSleep(300000);
  // After 300 ms, the registrar's ThreadNew must still be blocked, because this thread keeps slot
  // 1 until it returns.
  Expect(!gLateRegistered, "ThreadNew did not wait for a free slot");
}

void Hold() { SemaphoreWait(gRelease); }

void Registrar() {
  ThreadNew("late", Late, 0);
  gLateRegistered = true;
  std::string listing = OutputOf(ListAllThreads);
  // The offset of the listing's second line, which belongs to slot 1.
  size_t second = listing.find("\n") + 1;
  ExpectText("ListAllThreads: \"registrar\" ready to run\n", listing.substr(0, second),
             "the registrar is not in slot 0");
  const std::string late = "ListAllThreads: \"late\" ";
  Expect(listing.compare(second, late.size(), late) == 0, "the freed slot 1 was not taken again");
  // "late" is released only after the check, so it cannot end and free slot 1 before its entry is
  // seen.
  SemaphoreSignal(gLateGo);
  // One unit for each of the 1497 holders.
  for (int i = 0; i < 1497; i++) SemaphoreSignal(gRelease);
}

TEST_F(ThreadPackageTest, AFullTableMakesThreadNewWaitForAFreedSlot) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        gRelease = SemaphoreNew("release", 0);
        gLateGo = SemaphoreNew("late go", 0);
        ThreadNew("registrar", Registrar, 0);
        ThreadNew("ender", Ender, 0);
        // Registrar, ender and 1497 holders take 1499 slots.
        for (int i = 0; i < 1497; i++) ThreadNew("holder", Hold, 0);
        RunAllThreads();
        Expect(gLateRegistered && gLateRan, "the late thread did not run");
      },
      "^$");
}

// ---------------------------------------------------------------------------
// Arguments and names.

uintptr_t gWords[12];

void KeepTwelve(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                uintptr_t g, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) {
  // Copying the arguments into an array lets one loop store all twelve in order.
  uintptr_t words[] = {a, b, c, d, e, f, g, h, i, j, k, l};
  for (int n = 0; n < 12; n++) gWords[n] = words[n];
}

std::string gMixed;

void KeepMixed(const char *text, int number) { gMixed = text + std::to_string(number); }

TEST_F(ThreadPackageTest, ArgumentsArriveInOrder) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        ThreadNew("twelve", AsThreadFunction(KeepTwelve), 12, uintptr_t{101}, uintptr_t{102},
                  uintptr_t{103}, uintptr_t{104}, uintptr_t{105}, uintptr_t{106}, uintptr_t{107},
                  uintptr_t{108}, uintptr_t{109}, uintptr_t{110}, uintptr_t{111}, uintptr_t{112});
        // A pointer and a negative int both travel through the word-sized arguments.
        ThreadNew("mixed", AsThreadFunction(KeepMixed), 2, "answer ", -42);
        ThreadNew("none", CountCall, 0);
        RunAllThreads();
        for (int n = 0; n < 12; n++) {
          Expect(gWords[n] == static_cast<uintptr_t>(101 + n), "argument " + std::to_string(n + 1));
        }
        ExpectText("answer -42", gMixed, "a pointer and an int");
        Expect(gCalls == 1, "the thread without arguments did not run");
      },
      "^$");
}

TEST_F(ThreadPackageTest, ArgumentCountOutOfRangeFailsAnAssertion) {
  // Thirteen arguments exceed the limit of 12, checked in ThreadNew at registration.
  EXPECT_DEATH(
      {
        InitThreadPackage(false);
        ThreadNew("thirteen", CountCall, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
      },
      AssertionPattern("ThreadNew", "nArg <= 12"));
  // A count of -1 passes registration. The assertion, whose condition is the literal 0, fires in
  // ThreadMain only once the thread starts, so RunAllThreads is needed.
  EXPECT_DEATH(
      {
        InitThreadPackage(false);
        ThreadNew("negative", CountCall, -1);
        RunAllThreads();
      },
      AssertionPattern("ThreadMain", "0"));
}

std::string gNames[3];

// n indexes gNames, so each thread writes to its own entry.
void KeepName(uintptr_t n) { gNames[n] = ThreadName(); }

TEST_F(ThreadPackageTest, ThreadNames) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        ThreadNew(NULL, AsThreadFunction(KeepName), 1, uintptr_t{0});
        // The name has 40 characters; ThreadName returns only the first 30.
        ThreadNew("0123456789abcdefghijklmnopqrstuvwxyzABCD", AsThreadFunction(KeepName), 1,
                  uintptr_t{1});
        ThreadNew("named", AsThreadFunction(KeepName), 1, uintptr_t{2});
        // Slot 0 is in use; the main thread still has no name.
        ExpectText("<Unknown thread>", ThreadName(), "main thread");
        std::string other;
        // A std::thread reports the same name as the main thread, since the package did not start
        // it.
        std::thread([&other] { other = ThreadName(); }).join();
        ExpectText("<Unknown thread>", other, "a thread the package did not start");
        RunAllThreads();
        ExpectText("<No name set>", gNames[0], "no name");
        ExpectText("0123456789abcdefghijklmnopqrst", gNames[1], "a 40-character name");
        ExpectText("named", gNames[2], "a short name");
      },
      "^$");
}

TEST_F(ThreadPackageTest, ThreadSleepSleepsWholeAndPartSeconds) {
  auto start = std::chrono::steady_clock::now();
  // 1.5 s covers both a whole second and a fraction of one. The test runs in the parent because
  // ThreadSleep needs no initialised package, and the 2.5 s upper bound allows for scheduling
  // slack.
  ThreadSleep(1500000);
  auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(slept, std::chrono::microseconds(1500000));
  EXPECT_LT(slept, std::chrono::microseconds(2500000));
}

// ---------------------------------------------------------------------------
// Semaphores and listings.

// "pair" starts at 2: the main thread takes both units without waiting, then
// "third" and "fourth" block until "signaller" gives units back one at a time.
Semaphore gPair;
std::atomic<int> gPassed{0};

void TakeFromPair() {
  SemaphoreWait(gPair);
  gPassed++;
}

void GiveToPair() {
  WaitForLine(ListAllSemaphores, "\"pair\" has current value 0 (2 threads waiting)\n");
  Expect(gPassed == 0, "a wait passed a semaphore of value 0");
  ExpectText(
      "ListAllThreads: \"third\" waiting on semaphore \"pair\"\n"
      "ListAllThreads: \"fourth\" waiting on semaphore \"pair\"\n"
      "ListAllThreads: \"signaller\" ready to run\n",
      OutputOf(ListAllThreads), "thread listing");
  // The gate shows 1 because RunAllThreads has opened it, and the library lock is free.
  ExpectText(
      "ListAllSemaphores: \"<Library lock>\" has current value 1 (no threads waiting)\n"
      "ListAllSemaphores: \"<Awaiting RunAllThreads()>\" has current value 1 (no threads "
      "waiting)\n"
      "ListAllSemaphores: \"pair\" has current value 0 (2 threads waiting)\n",
      OutputOf(ListAllSemaphores), "semaphore listing");
  SemaphoreSignal(gPair);
  // Polls for up to about a minute for the first waiter to pass, then waits 50 ms more, so a
  // second thread wrongly let through would be counted.
  for (int attempt = 0; attempt < 6000 && gPassed == 0; attempt++) ThreadSleep(10000);
  ThreadSleep(50000);
  Expect(gPassed == 1, "one signal let other than one thread through");
  Expect(OutputOf(ListAllSemaphores).find("\"pair\" has current value 0 (1 thread waiting)\n") !=
             std::string::npos,
         "the other thread no longer waits");
  SemaphoreSignal(gPair);
}

TEST_F(ThreadPackageTest, ASemaphoreLetsAsManyWaitsThroughAsItHasUnits) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        gPair = SemaphoreNew("pair", 2);
        // The main thread takes both units without blocking, before any other thread exists.
        SemaphoreWait(gPair);
        SemaphoreWait(gPair);
        ThreadNew("third", TakeFromPair, 0);
        ThreadNew("fourth", TakeFromPair, 0);
        ThreadNew("signaller", GiveToPair, 0);
        RunAllThreads();
        Expect(gPassed == 2, "a waiting thread never passed");
      },
      "^$");
}

TEST_F(ThreadPackageTest, SemaphoreNamesAndTheTable) {
  EXPECT_SCENARIO(
      [] {
        InitThreadPackage(false);
        ExpectText("", OutputOf(ListAllThreads), "no thread registered");
        Semaphore first = SemaphoreNew(NULL, 0);
        Semaphore second = SemaphoreNew("0123456789abcdefghijklmnopqrstuvwxyzABCD", 7);
        ExpectText("<No name set>", SemaphoreName(first), "no name");
        ExpectText("0123456789abcdefghijklmnopqrst", SemaphoreName(second), "a 40-character name");
        // Freeing first leaves its table slot empty; "reuser" takes it and so is listed before
        // second.
        SemaphoreFree(first);
        SemaphoreNew("reuser", 3);
        // Holding the lock makes the listing show its value as 0.
        AcquireLibraryLock();
        ExpectText(
            "ListAllSemaphores: \"<Library lock>\" has current value 0 (no threads waiting)\n"
            "ListAllSemaphores: \"<Awaiting RunAllThreads()>\" has current value 0 (no threads "
            "waiting)\n"
            "ListAllSemaphores: \"reuser\" has current value 3 (no threads waiting)\n"
            "ListAllSemaphores: \"0123456789abcdefghijklmnopqrst\" has current value 7 (no threads "
            "waiting)\n",
            OutputOf(ListAllSemaphores), "the freed slot taken again, the library lock taken");
        ReleaseLibraryLock();
        Expect(OutputOf(ListAllSemaphores).find("\"<Library lock>\" has current value 1 ") !=
                   std::string::npos,
               "the library lock given back");
      },
      "^$");
}

// ---------------------------------------------------------------------------
// Trace lines. "worker" is created before RunAllThreads opens the gate, then
// blocks on "s2" until a thread the package did not start signals it.
Semaphore gToken;
Semaphore gS2;

void Work() { SemaphoreWait(gS2); }

void TracedExchange(bool traceFlag) {
  InitThreadPackage(traceFlag);
  gToken = SemaphoreNew("token", 1);
  gS2 = SemaphoreNew("s2", 0);
  // The main thread takes the token without blocking, which yields the first trace line.
  SemaphoreWait(gToken);
  ThreadNew("worker", Work, 0);
  // Waiting until worker is at the gate fixes the order of the trace lines that follow.
  WaitForLine(ListAllSemaphores, GateLine("1 thread"));
  // The outsider is a plain std::thread, so its signal is traced under "<Unknown thread>".
  std::thread outsider([] {
    WaitForLine(ListAllSemaphores, "\"s2\" has current value 0 (1 thread waiting)\n");
    SemaphoreSignal(gS2);
  });
  RunAllThreads();
  // The join comes after RunAllThreads; destroying a joinable std::thread would terminate the
  // process.
  outsider.join();
}

TEST_F(ThreadPackageTest, TraceLinesGoToStandardErrorWhenTracingIsOn) {
  EXPECT_SCENARIO(
      [] { TracedExchange(true); },
      "^" +
          Literally("\tTRACE: Thread \"<Unknown thread>\" acquired \"token\" semaphore\n"
                    "\tTRACE: Thread \"<Unknown thread>\" blocked, waiting on "
                    "\"<Awaiting RunAllThreads()>\" semaphore\n"
                    "\tTRACE: Thread \"<Unknown thread>\" signalled "
                    "\"<Awaiting RunAllThreads()>\" semaphore\n"
                    "\tTRACE: Thread \"<Unknown thread>\" acquired "
                    "\"<Awaiting RunAllThreads()>\" semaphore\n"
                    "\tTRACE: Thread \"<Unknown thread>\" signalled "
                    "\"<Awaiting RunAllThreads()>\" semaphore\n"
                    "\tTRACE: Thread \"worker\" blocked, waiting on \"s2\" semaphore\n"
                    "\tTRACE: Thread \"<Unknown thread>\" signalled \"s2\" semaphore\n"
                    "\tTRACE: Thread \"worker\" acquired \"s2\" semaphore\n"
                    "\tTRACE: Thread \"worker\" exiting\n") +
          "$");
}

TEST_F(ThreadPackageTest, NoTraceLinesWhenTracingIsOff) {
  EXPECT_SCENARIO([] { TracedExchange(false); }, "^$");
}

// ---------------------------------------------------------------------------
// Fatal errors.

TEST_F(ThreadPackageTest, EveryCheckedOperationNeedsTheInitialisedPackage) {
  // The name is static so the lambdas need no capture and convert to plain function pointers.
  static char name[] = "s";
  void (*const operations[])() = {
      [] { ThreadNew(name, CountCall, 0); },
      [] { RunAllThreads(); },
      [] { ListAllThreads(); },
      [] { AcquireLibraryLock(); },
      [] { ReleaseLibraryLock(); },
      [] { SemaphoreNew(name, 1); },
      [] { SemaphoreWait(NULL); },
      [] { SemaphoreSignal(NULL); },
      [] { SemaphoreFree(NULL); },
      [] { SemaphoreName(NULL); },
      [] { ListAllSemaphores(); },
  };
  // Each operation runs in its own death test without InitThreadPackage.
  for (auto operation : operations) {
    EXPECT_DEATH(operation(), FatalPattern("Thread package has not been initialized!"));
  }
}

TEST_F(ThreadPackageTest, InitialisingTwiceIsFatal) {
  EXPECT_DEATH(
      {
        InitThreadPackage(false);
        InitThreadPackage(false);
      },
      FatalPattern("Thread package initialized more than once."));
}

TEST_F(ThreadPackageTest, ANegativeInitialValueIsFatal) {
  EXPECT_DEATH(
      {
        InitThreadPackage(false);
        SemaphoreNew("negative", -1);
      },
      FatalPattern("Cannot create semaphore with negative value."));
}

TEST_F(ThreadPackageTest, TheThousandAndFirstLiveSemaphoreIsFatal) {
  EXPECT_DEATH(
      {
        InitThreadPackage(false);
        // The package's own two and 998 more fill the table.
        for (int i = 0; i < 998; i++) SemaphoreNew("filler", 0);
        fputs("table full\n", stderr);
        SemaphoreNew("one too many", 0);
      },
      "^table full\n" + FatalPattern("Cannot create more than 1000 semaphores.").substr(1));
}

struct HandleCase {
  const char *word;
  Semaphore (*make)();
};

struct OperationCase {
  const char *name;
  void (*use)(Semaphore);
};

TEST_F(ThreadPackageTest, BadHandlesAreFatalAndNamedByKind) {
  // A static buffer that SemaphoreNew never returned, passed as a handle.
  static char damaged[256];
  const HandleCase handles[] = {
      {"NULL", [] { return Semaphore{NULL}; }},
      {"Freed",
       [] {
         Semaphore s = SemaphoreNew("gone", 1);
         SemaphoreFree(s);
         return s;
       }},
      {"Corrupted", [] { return reinterpret_cast<Semaphore>(damaged); }},
  };
  const OperationCase operations[] = {
      {"SemaphoreWait", SemaphoreWait},
      {"SemaphoreSignal", SemaphoreSignal},
      {"SemaphoreFree", SemaphoreFree},
      {"SemaphoreName", [](Semaphore s) { SemaphoreName(s); }},
  };
  // Three handles times four operations give twelve death tests, each in its own child.
  for (const HandleCase &handle : handles) {
    for (const OperationCase &operation : operations) {
      EXPECT_DEATH(
          {
            InitThreadPackage(false);
            operation.use(handle.make());
          },
          FatalPattern(std::string(handle.word) + " semaphore passed to " + operation.name + "\n"))
          << handle.word << " " << operation.name;
    }
  }
}

}  // namespace
