// The suite's assertion facility: the report each platform's assert() prints, on
// both builds, whatever the build's NDEBUG setting.
//
// Write conditions as the report should show them, with NULL for the null pointer.
// Linux build:   "<program>: <file>:<line>: <function>: Assertion `<text>' failed."
//                where NULL appears as ((void *)0)
// Solaris build: "Assertion failed: <text>, file <file>, line <line>"
// Both then abort the process.
#ifndef SUPPORT_ASSERTION_H_
#define SUPPORT_ASSERTION_H_

#include "support/platform.h"

// Writes the platform's report for a failed condition to standard error and aborts.
[[noreturn]] void AssertionFailed(const char *conditionText, const char *file, int line,
                                  const char *function);

#define ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : AssertionFailed(#condition, __FILE__, __LINE__, __func__))

#endif  // SUPPORT_ASSERTION_H_
