/*
 * Checks SlotSet against fixed cases: insert tells whether a slot is new, and firstFrom and
 * lastBefore find the nearest slot in the set each way across 64-bit word edges and past the end.
 * For 5000 in a set of 300 slots, firstFrom starts at word 78, beyond the 5 words, and gives -1,
 * while lastBefore clamps 5000 to 320 and finds 255.
 */
#include "movies/records/slot-set.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotSetTest, InsertTellsWhetherTheSlotIsNew) {
  SlotSet set(200);
  EXPECT_TRUE(set.insert(64));
  EXPECT_FALSE(set.insert(64));
  EXPECT_TRUE(set.insert(63));
  EXPECT_TRUE(set.insert(199));
}

TEST(SlotSetTest, FindsTheNearestSlotEachWayAcrossWordBoundaries) {
  SlotSet set(300);
  for (uint32_t slot : {0u, 63u, 64u, 130u, 255u}) set.insert(slot);
  struct Case {
    uint32_t from;
    int64_t first;       // firstFrom(from)
    int64_t lastBefore;  // lastBefore(from)
  } cases[] = {
      {0, 0, -1},      {1, 63, 0},      {63, 63, 0},    {64, 64, 63},   {65, 130, 64},
      {131, 255, 130}, {255, 255, 130}, {256, -1, 255}, {299, -1, 255}, {5000, -1, 255},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.first, set.firstFrom(c.from)) << "from " << c.from;
    EXPECT_EQ(c.lastBefore, set.lastBefore(c.from)) << "before " << c.from;
  }
}

TEST(SlotSetTest, AnEmptySetHasNoSlotEitherWay) {
  SlotSet set(1000);
  EXPECT_EQ(-1, set.firstFrom(0));
  EXPECT_EQ(-1, set.lastBefore(1000));
}

}  // namespace
