// Deadlines on the monotonic clock: an answer's total time limit is one moment,
// fixed when its connection starts, that the connect, the TLS handshake and
// every read of the answer count down to.
#ifndef SUPPORT_DEADLINE_H_
#define SUPPORT_DEADLINE_H_

#include <time.h>

// Returns the moment millis milliseconds from now.
inline struct timespec DeadlineAfter(int millis) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += millis / 1000;
  deadline.tv_nsec += (millis % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec++;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// Returns the milliseconds left until deadline; 0 or less once it has passed.
inline long MillisUntil(const struct timespec &deadline) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// Returns how long one wait for the server may last: the idle time-out, or less
// when the deadline comes first; never below 0.
inline int WaitMillis(const struct timespec &deadline, int idleMillis) {
  long left = MillisUntil(deadline);
  if (left < 0) left = 0;
  return left < idleMillis ? static_cast<int>(left) : idleMillis;
}

#endif  // SUPPORT_DEADLINE_H_
