/*
 * Draws integers from the C library's process-wide generator through PlatformRand, and each
 * constructor reseeds it with PlatformSrand. The run's one generator is a function-local static
 * built on the first forThisRun call. seedThisRun has to come before that call, because
 * createRunGenerator reads the chosen seed only once and records that it ran.
 */
#include "grammar/random.h"

#include <time.h>

#include <optional>

#include "support/assertion.h"
#include "support/platform-rand.h"

namespace {

std::optional<unsigned int> seedChosenForThisRun;
bool runGeneratorCreated = false;

RandomGenerator createRunGenerator() {
  runGeneratorCreated = true;
  return seedChosenForThisRun ? RandomGenerator(*seedChosenForThisRun) : RandomGenerator();
}

}  // namespace

RandomGenerator::RandomGenerator() : RandomGenerator(seedFromClock()) {}

RandomGenerator::RandomGenerator(unsigned int seed) { PlatformSrand(seed); }

const RandomGenerator &RandomGenerator::forThisRun() {
  static const RandomGenerator generator = createRunGenerator();
  return generator;
}

void RandomGenerator::seedThisRun(unsigned int seed) {
  ASSERT(!runGeneratorCreated);
  seedChosenForThisRun = seed;
}

unsigned int RandomGenerator::seedFromClock() { return static_cast<unsigned int>(time(NULL)); }

int RandomGenerator::getRandomInteger(int low, int high) const {
  ASSERT(low <= high);
  double percent = PlatformRand() / (kPlatformRandMax + 1.0);
  ASSERT(percent >= 0.0 && percent < 1.0);
  // Worked in double and long long so that even the widest range cannot overflow.
  long long offset = static_cast<long long>(percent * (static_cast<double>(high) - low + 1));
  // For low -3 and high 3 with a draw of 0.5: 0.5 * 7 = 3.5 truncates to 3, and -3 + 3 gives 0.
  return static_cast<int>(low + offset);
}
