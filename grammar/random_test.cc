/*
 * Tests RandomGenerator against the one shared sequence: bounds, an even spread, repeatable seeds,
 * clock seeding and the single run generator. Each test that compares draws first constructs its
 * own generator, because seeding restarts the sequence that every generator draws from.
 */
#include "grammar/random.h"

#include <limits.h>
#include <time.h>

#include <vector>

#include "gtest/gtest.h"
#include "support/platform.h"

namespace {

// Draws 100 values from 0 to 999, so that sequences can be compared as whole vectors.
std::vector<int> draws(const RandomGenerator &generator, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; i++) values.push_back(generator.getRandomInteger(0, 999));
  return values;
}

TEST(RandomGeneratorTest, StaysWithinItsBounds) {
  RandomGenerator generator(11);
  for (int i = 0; i < 10000; i++) {
    EXPECT_EQ(generator.getRandomInteger(5, 5), 5);
    int value = generator.getRandomInteger(0, 2);
    EXPECT_TRUE(value >= 0 && value <= 2) << value;
    value = generator.getRandomInteger(-3, 3);
    EXPECT_TRUE(value >= -3 && value <= 3) << value;
    // The widest range only has to finish without failing an assertion. Its value is not checked.
    generator.getRandomInteger(INT_MIN, INT_MAX);
  }
}

TEST(RandomGeneratorTest, DrawsEveryValueAboutEquallyOften) {
  RandomGenerator generator(99);
  for (int n : {2, 3, 7, 10}) {
    const int kPerValue = 5000;
    std::vector<int> counts(n, 0);
    // Each of the n values should come up about kPerValue times, within a tenth either way.
    for (int i = 0; i < n * kPerValue; i++) counts[generator.getRandomInteger(0, n - 1)]++;
    for (int value = 0; value < n; value++) {
      EXPECT_NEAR(counts[value], kPerValue, kPerValue / 10) << value << " of " << n;
    }
  }
}

TEST(RandomGeneratorTest, TheSameSeedRepeatsTheDraws) {
  std::vector<int> first = draws(RandomGenerator(5), 100);
  EXPECT_EQ(draws(RandomGenerator(5), 100), first);
  EXPECT_NE(draws(RandomGenerator(6), 100), first);
}

TEST(RandomGeneratorTest, SeedsFromTheClockInWholeSeconds) {
  // Retried in case the second changes between the two readings of the clock.
  for (int attempt = 0; attempt < 3; attempt++) {
    time_t before = time(NULL);
    std::vector<int> fromClock = draws(RandomGenerator(), 100);
    // A clock seed is the time in whole seconds. A generator seeded with `before` therefore
    // repeats the clock's draws unless the second changed in between.
    std::vector<int> fromSeed = draws(RandomGenerator(static_cast<unsigned int>(before)), 100);
    if (time(NULL) != before) continue;
    EXPECT_EQ(fromClock, fromSeed);
    return;
  }
  FAIL() << "the clock kept changing seconds";
}

TEST(RandomGeneratorTest, TheRunHasOneGenerator) {
  EXPECT_EQ(&RandomGenerator::forThisRun(), &RandomGenerator::forThisRun());
}

TEST(RandomGeneratorDeathTest, AnEmptyRangeFailsTheAssertion) {
  // Solaris writes the assertion message in a different form. Both forms are regular expressions,
  // which is why the dots are escaped.
  const char *report =
      kSolarisBuild ? "Assertion failed: low <= high, file random\\.cc, line [0-9]+"
                    : ": random\\.cc:[0-9]+: getRandomInteger: Assertion `low <= high' failed\\.";
  EXPECT_DEATH(RandomGenerator(1).getRandomInteger(0, -1), report);
}

}  // namespace
