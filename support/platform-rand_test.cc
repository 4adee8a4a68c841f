/*
 * Checks PlatformRand against its header's promises: every value lies from 0 to kPlatformRandMax,
 * reseeding repeats the sequence, and draws get past half that range.
 */
#include "support/platform-rand.h"

#include "gtest/gtest.h"

namespace {

TEST(PlatformRandTest, StaysInRangeAndRepeatsUnderTheSameSeed) {
  PlatformSrand(7);
  int first[100];
  for (int &value : first) {
    value = PlatformRand();
    EXPECT_GE(value, 0);
    EXPECT_LE(value, kPlatformRandMax);
  }
  PlatformSrand(7);
  for (int value : first) EXPECT_EQ(value, PlatformRand());
}

TEST(PlatformRandTest, ReachesTheUpperHalfOfItsRange) {
  PlatformSrand(1);
  bool upperHalf = false;
  for (int i = 0; i < 1000 && !upperHalf; i++) upperHalf = PlatformRand() > kPlatformRandMax / 2;
  EXPECT_TRUE(upperHalf);
}

}  // namespace
