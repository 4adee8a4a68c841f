#include "support/thread_kestrel.h"

#include "gtest/gtest.h"

namespace {

TEST(ThreadSleepTest, Placeholder) { ThreadSleep(1); }

}  // namespace
